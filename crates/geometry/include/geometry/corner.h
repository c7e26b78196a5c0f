#pragma once

// Names one corner of a box.

#include <cstdint>

#include "geometry/axis.h"
#include "geometry/bounds.h"
#include "geometry/detail/format.h"
#include "geometry/point.h"

namespace geometry {

enum class Corner : std::uint8_t { TopLeft, TopRight, BottomLeft, BottomRight };

// The point of that corner of the bounds.
template <typename T>
constexpr Point<T> corner(Corner which, const Bounds<T>& bounds) {
  const T right = bounds.origin.x + bounds.size.width;
  const T bottom = bounds.origin.y + bounds.size.height;
  switch (which) {
    case Corner::TopLeft:
      return bounds.origin;
    case Corner::TopRight:
      return {right, bounds.origin.y};
    case Corner::BottomLeft:
      return {bounds.origin.x, bottom};
    case Corner::BottomRight:
      return {right, bottom};
  }
  return bounds.origin;
}

// The corner across the box along the axis: horizontally left and right swap,
// vertically top and bottom.
constexpr Corner other_side_corner_along(Corner which, Axis axis) {
  switch (which) {
    case Corner::TopLeft:
      return is_horizontal(axis) ? Corner::TopRight : Corner::BottomLeft;
    case Corner::TopRight:
      return is_horizontal(axis) ? Corner::TopLeft : Corner::BottomRight;
    case Corner::BottomLeft:
      return is_horizontal(axis) ? Corner::BottomRight : Corner::TopLeft;
    case Corner::BottomRight:
      return is_horizontal(axis) ? Corner::BottomLeft : Corner::TopRight;
  }
  return which;
}

}  // namespace geometry

// "{:?}": the corner's name, "TopLeft".
template <>
struct fmt::formatter<geometry::Corner> : geometry::detail::FormParser<geometry::detail::Forms::Debug> {
  fmt::format_context::iterator format(geometry::Corner corner, fmt::format_context& ctx) const;
};
