#include "zuda/line/glyph_run.h"

#include <algorithm>

namespace zuda::line {

std::pair<GlyphRun, GlyphRun> GlyphRun::split(std::size_t at) && {
  at = std::clamp(at, utf8_ix, utf8_ix + len);
  GlyphRun right;
  for (PlacedGlyph& glyph : glyphs) {
    if (glyph.index >= at) right.glyphs.push_back(glyph);
  }
  std::erase_if(glyphs, [at](const PlacedGlyph& glyph) { return glyph.index >= at; });

  // Where the right part starts. With no glyph on the right (the cut lies
  // inside the last glyph's characters) that is the run's end, so the right
  // part is empty rather than reaching back to the line's start.
  const geometry::Pixels split_x = right.glyphs.empty() ? x + width : right.glyphs.front().position.x;
  right.ix = ix + 1;
  right.font_id = font_id;
  right.len = utf8_ix + len - at;
  right.utf8_ix = at;
  right.font_size = font_size;
  right.ascent = ascent;
  right.descent = descent;
  right.line_height = line_height;
  right.x = split_x;

  GlyphRun left = std::move(*this);
  left.len = at - left.utf8_ix;
  const geometry::Pixels old_width = left.width;
  left.width = split_x - left.x;
  right.width = old_width - left.width;
  return {std::move(left), std::move(right)};
}

}  // namespace zuda::line
