#pragma once

// A rectangle: its top-left origin and its size, in one unit.

#include <concepts>

#include "geometry/detail/format.h"
#include "geometry/half.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "geometry/scaled_pixels.h"
#include "geometry/size.h"

namespace geometry {

template <typename T>
struct Bounds {
  Point<T> origin{};
  Size<T> size{};

  // `size` placed so that its centre is the area's centre: origin = area
  // origin + half the area's size − half of `size`. Nothing is clamped, so a
  // size larger than the area starts before it.
  static constexpr Bounds centered_in(const Bounds& area, Size<T> size)
    requires Half<T>
  {
    return {{area.origin.x + area.size.width.half() - size.width.half(),
             area.origin.y + area.size.height.half() - size.height.half()},
            size};
  }

  constexpr Bounds<ScaledPixels> scale(float factor) const
    requires std::same_as<T, Pixels>
  {
    return {origin.scale(factor), size.scale(factor)};
  }

  // Whether the two boxes overlap. The comparisons are strict, so boxes that
  // only touch along an edge or at a corner do not intersect, while a box of
  // zero size strictly inside another does. They use the unit's ordering:
  // the IEEE total order for Pixels and ScaledPixels, so −0 < +0.
  constexpr bool intersects(const Bounds& other) const {
    const T right = origin.x + size.width;
    const T bottom = origin.y + size.height;
    const T other_right = other.origin.x + other.size.width;
    const T other_bottom = other.origin.y + other.size.height;
    return origin.x < other_right && right > other.origin.x && origin.y < other_bottom &&
           bottom > other.origin.y;
  }

  friend constexpr bool operator==(const Bounds&, const Bounds&) = default;
};

}  // namespace geometry

// "{:?}": "Bounds { origin: Point { x: 1 px, y: 2 px }, size: Size { 3 px × 4 px } }".
template <geometry::detail::HasDebugForm T>
struct fmt::formatter<geometry::Bounds<T>> : geometry::detail::FormParser<geometry::detail::Forms::Debug> {
  fmt::format_context::iterator format(const geometry::Bounds<T>& bounds, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Bounds {{ origin: {:?}, size: {:?} }}", bounds.origin, bounds.size);
  }
};
