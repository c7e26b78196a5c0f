#pragma once

// PlacedGlyph and GlyphRun: what the platform's line layout makes of a hard
// line, one run per font it used (or per stretch of kRunReach pixels), each
// glyph placed on the unwrapped line.
//
// Positions along the row are doubles: a line of megabytes makes a row of
// some 10^8 pixels, where a float's step (8 px at 2^26, 32 px at 2^28)
// outgrows a letter. A run keeps its start as a double and its glyphs' x
// as floats from that start, which a run never lets grow past kRunReach,
// so each glyph keeps a fraction of a pixel's accuracy in 16 bytes.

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

// The longest hard line a line layout places: a glyph's byte index has 31
// bits (PlacedGlyph).
inline constexpr std::size_t kMaxLineBytes = (std::size_t{1} << 31) - 1;

// A glyph is kept for nearly every character of every line laid out, so it
// is packed into 16 bytes: the index shares a word with the emoji flag.
struct PlacedGlyph {
  // x is the pen position from the start of the glyph's run (GlyphRun::x).
  geometry::Point<geometry::Pixels> position{};
  // UTF-8 byte index, within the line's text, of the first character the
  // glyph draws, at most kMaxLineBytes. A glyph drawing several characters
  // (a ligature) covers the bytes up to the next glyph's index.
  std::uint32_t index : 31 = 0;
  bool is_emoji : 1 = false;
  gplyph::GlyphId id{};

  friend constexpr bool operator==(const PlacedGlyph&, const PlacedGlyph&) = default;
};
static_assert(sizeof(PlacedGlyph) == 16);

// How far from its start a line layout lets a run's pen go before it starts
// the next run (between two glyphs drawing different characters): a float
// from the run's start keeps 2^-7 px here. A piece of a long line in a
// font of up to some 30 px stays one run.
inline constexpr double kRunReach = 262144.0;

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
  double x = 0;              // where the run starts on the unwrapped row
  geometry::Pixels width{};  // up to the next run's start, or the line's end
  // The bidirectional embedding level of the run's text. An odd level reads
  // right to left: its glyphs, placed left to right, go from its last
  // character to its first.
  std::uint8_t bidi_level = 0;

  bool right_to_left() const { return bidi_level % 2 == 1; }

  // Where glyph `glyph_ix` stands on the unwrapped row.
  double glyph_x(std::size_t glyph_ix) const { return x + static_cast<double>(glyphs[glyph_ix].position.x.value); }

  // Where the run ends on the unwrapped row.
  double end_x() const { return x + static_cast<double>(width.value); }

  // The right edge of glyph `glyph_ix` on the unwrapped row: the next
  // glyph's x, or the run's end for its last glyph.
  double glyph_end_x(std::size_t glyph_ix) const {
    return glyph_ix + 1 < glyphs.size() ? glyph_x(glyph_ix + 1) : end_x();
  }

  // How far the pen moves over glyph `glyph_ix`: up to the next glyph, or
  // to the run's end for its last glyph.
  geometry::Pixels glyph_advance(std::size_t glyph_ix) const {
    const geometry::Pixels end = glyph_ix + 1 < glyphs.size() ? glyphs[glyph_ix + 1].position.x : width;
    return end - glyphs[glyph_ix].position.x;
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
  double leading_edge_x(std::size_t glyph_ix) const {
    if (!right_to_left()) return glyph_x(glyph_ix);
    std::size_t last = glyph_ix;
    while (last + 1 < glyphs.size() && glyphs[last + 1].index == glyphs[glyph_ix].index) ++last;
    return glyph_end_x(last);
  }

  // Cuts the run before byte `at`: glyphs whose index is below `at` stay on
  // the left, the others go right, each side keeping its order. The right
  // run is numbered one after the left and starts at its first glyph (its
  // glyphs' x measured from there); with no glyph on the right it starts
  // where the run ends.
  std::pair<GlyphRun, GlyphRun> split(std::size_t at) &&;

  friend bool operator==(const GlyphRun&, const GlyphRun&) = default;
};

// The visual order, left to right, of stretches of a line given in text
// order with their embedding levels: from the highest level down to the
// lowest odd one, every sequence of stretches at that level or above is
// reversed. The text inside a stretch of an odd level reads right to left.
std::vector<std::size_t> visual_order(std::span<const std::uint8_t> levels);

}  // namespace zuda::line
