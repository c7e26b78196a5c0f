#pragma once

// FontRange: a stretch of a hard line's bytes set in one font at one size,
// as the shaper hands it to the platform's line layout.

#include <cstddef>

#include <fmt/core.h>

#include "geometry/pixels.h"
#include "zuda/font/font_id.h"
#include "zuda/util/debug_formatter.h"

namespace zuda::line {

struct FontRange {
  std::size_t len = 0;  // bytes
  font::FontId font_id{};
  geometry::Pixels font_size{};
  geometry::Pixels line_height{};

  // Sizes compare as numbers.
  friend constexpr bool operator==(const FontRange&, const FontRange&) = default;
};

}  // namespace zuda::line

// "FontRange { len: 3, font_id: FontId(0), font_size: 16 px, line_height: 24 px }".
template <>
struct fmt::formatter<zuda::line::FontRange> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::line::FontRange& range, fmt::format_context& ctx) const;
};
