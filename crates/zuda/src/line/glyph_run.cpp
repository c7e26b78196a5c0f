#include "zuda/line/glyph_run.h"

#include <algorithm>
#include <numeric>

namespace zuda::line {

std::pair<GlyphRun, GlyphRun> GlyphRun::split(std::size_t at) && {
  at = std::clamp(at, utf8_ix, utf8_ix + len);
  GlyphRun right;
  for (PlacedGlyph& glyph : glyphs) {
    if (glyph.index >= at) right.glyphs.push_back(glyph);
  }
  std::erase_if(glyphs, [at](const PlacedGlyph& glyph) { return glyph.index >= at; });

  // Where the right part starts, from the run's start. With no glyph on the
  // right (the cut lies inside the last glyph's characters) that is the
  // run's end, so the right part is empty rather than reaching back to the
  // line's start.
  const geometry::Pixels split_at = right.glyphs.empty() ? width : right.glyphs.front().position.x;
  for (PlacedGlyph& glyph : right.glyphs) glyph.position.x -= split_at;
  right.ix = ix + 1;
  right.font_id = font_id;
  right.len = utf8_ix + len - at;
  right.utf8_ix = at;
  right.font_size = font_size;
  right.ascent = ascent;
  right.descent = descent;
  right.line_height = line_height;
  right.x = x + static_cast<double>(split_at.value);

  GlyphRun left = std::move(*this);
  left.len = at - left.utf8_ix;
  const geometry::Pixels old_width = left.width;
  left.width = split_at;
  right.width = old_width - split_at;
  return {std::move(left), std::move(right)};
}

std::vector<std::size_t> visual_order(std::span<const std::uint8_t> levels) {
  std::vector<std::size_t> order(levels.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (levels.empty()) return order;
  const std::uint8_t highest = std::ranges::max(levels);
  const std::uint8_t lowest_odd = std::ranges::min(levels) | 1;
  for (std::uint8_t level = highest; level >= lowest_odd; --level) {
    for (std::size_t start = 0; start < order.size();) {
      if (levels[order[start]] < level) {
        ++start;
        continue;
      }
      std::size_t end = start;
      while (end < order.size() && levels[order[end]] >= level) ++end;
      std::reverse(order.begin() + static_cast<std::ptrdiff_t>(start), order.begin() + static_cast<std::ptrdiff_t>(end));
      start = end;
    }
  }
  return order;
}

}  // namespace zuda::line
