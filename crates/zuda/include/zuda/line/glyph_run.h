#pragma once

// PlacedGlyph and GlyphRun: what the platform's line layout makes of a hard
// line, one run per font it used, each glyph placed on the unwrapped line.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "zuda/font/font_id.h"
#include "zuda/gplyph/glyph_id.h"

namespace zuda::line {

struct PlacedGlyph {
  // x is the pen position from the start of the unwrapped line.
  geometry::Point<geometry::Pixels> position{};
  // UTF-8 byte index, within the line's text, of the first character the
  // glyph draws. A glyph drawing several characters (a ligature) covers the
  // bytes up to the next glyph's index.
  std::size_t index = 0;
  gplyph::GlyphId id{};
  bool is_emoji = false;

  friend constexpr bool operator==(const PlacedGlyph&, const PlacedGlyph&) = default;
};

struct GlyphRun {
  std::vector<PlacedGlyph> glyphs{};  // in visual order
  std::size_t ix = 0;                 // position among the line's runs
  font::FontId font_id{};
  std::size_t len = 0;      // bytes of text covered
  std::size_t utf8_ix = 0;  // byte index of the first character covered
  geometry::Pixels font_size{};
  geometry::Pixels ascent{};   // above the baseline, positive
  geometry::Pixels descent{};  // below the baseline, positive
  // The line height of the font range the run came from; 0 when none matched.
  geometry::Pixels line_height{};
  geometry::Pixels x{};      // the first glyph's x
  geometry::Pixels width{};  // up to the next run's first glyph, or the line's end
  // The bidirectional embedding level of the run's text. An odd level reads
  // right to left: its glyphs, placed left to right, go from its last
  // character to its first.
  std::uint8_t bidi_level = 0;

  bool right_to_left() const { return bidi_level % 2 == 1; }

  // The right edge of glyph `glyph_ix`: the next glyph's x, or the run's end
  // for its last glyph.
  geometry::Pixels glyph_end_x(std::size_t glyph_ix) const {
    return glyph_ix + 1 < glyphs.size() ? glyphs[glyph_ix + 1].position.x : x + width;
  }

  // Past the bytes glyph `glyph_ix` draws: the index of the glyph after it
  // in text order (to its right, or to its left in a right-to-left run), or
  // the run's end.
  std::size_t glyph_end_index(std::size_t glyph_ix) const {
    if (right_to_left()) return glyph_ix > 0 ? glyphs[glyph_ix - 1].index : utf8_ix + len;
    return glyph_ix + 1 < glyphs.size() ? glyphs[glyph_ix + 1].index : utf8_ix + len;
  }

  // Where a caret before glyph `glyph_ix`'s characters stands: its left
  // edge, or in a right-to-left run the right edge of the glyphs drawing
  // them (a letter and its marks).
  geometry::Pixels leading_edge_x(std::size_t glyph_ix) const {
    if (!right_to_left()) return glyphs[glyph_ix].position.x;
    std::size_t last = glyph_ix;
    while (last + 1 < glyphs.size() && glyphs[last + 1].index == glyphs[glyph_ix].index) ++last;
    return glyph_end_x(last);
  }

  // Cuts the run before byte `at`: glyphs whose index is below `at` stay on
  // the left, the others go right, each side keeping its order. The right
  // run is numbered one after the left and starts at its first glyph; with
  // no glyph on the right it starts where the run ends.
  std::pair<GlyphRun, GlyphRun> split(std::size_t at) &&;

  friend bool operator==(const GlyphRun&, const GlyphRun&) = default;
};

// The visual order, left to right, of stretches of a line given in text
// order with their embedding levels: from the highest level down to the
// lowest odd one, every sequence of stretches at that level or above is
// reversed. The text inside a stretch of an odd level reads right to left.
std::vector<std::size_t> visual_order(std::span<const std::uint8_t> levels);

}  // namespace zuda::line
