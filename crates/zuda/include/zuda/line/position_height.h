#pragma once

// PositionHeight: where a caret is drawn (its top) and how tall it is.

#include <fmt/core.h>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "zuda/util/debug_formatter.h"

namespace zuda::line {

struct PositionHeight {
  geometry::Point<geometry::Pixels> position{};
  geometry::Pixels height{};

  static constexpr PositionHeight new_(geometry::Pixels x, geometry::Pixels y, geometry::Pixels height) {
    return {{x, y}, height};
  }

  // Moved by `by`; the height stays.
  constexpr PositionHeight offset(geometry::Point<geometry::Pixels> by) const {
    return {{position.x + by.x, position.y + by.y}, height};
  }

  friend constexpr bool operator==(const PositionHeight&, const PositionHeight&) = default;
};

}  // namespace zuda::line

// "PositionHeight { position: Point { … }, height: 20 px }".
template <>
struct fmt::formatter<zuda::line::PositionHeight> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::line::PositionHeight& value, fmt::format_context& ctx) const;
};
