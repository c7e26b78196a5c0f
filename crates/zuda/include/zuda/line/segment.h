#pragma once

// Segment: one visual line of a wrapped hard line, a stretch of the
// unwrapped row between two wrap points.

#include <cstddef>

#include <fmt/core.h>

#include "geometry/pixels.h"
#include "zuda/util/debug_formatter.h"

namespace zuda::line {

struct Segment {
  // Where the segment begins: the line item, and the glyph within it.
  std::size_t line_item_ix = 0;
  std::size_t glyph_ix = 0;
  std::size_t utf8_ix = 0;  // its first byte
  std::size_t len = 0;      // bytes
  double x = 0;             // its start on the unwrapped row (in double: glyph_run.h)
  // Its top in the line box: the heights of the segments above it, summed
  // top down, so that a point's segment is found by search.
  geometry::Pixels top{};
  geometry::Pixels height{};
  geometry::Pixels width{};

  friend constexpr bool operator==(const Segment&, const Segment&) = default;
};

}  // namespace zuda::line

template <>
struct fmt::formatter<zuda::line::Segment> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::line::Segment& segment, fmt::format_context& ctx) const;
};
