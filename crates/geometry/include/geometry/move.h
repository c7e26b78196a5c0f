#pragma once

// Move: output recorded at one place drawn again `offset` away, from under
// the clip `before` to under the clip `after`. It keeps exactly what it
// showed when every rectangle it holds lay wholly inside `before` and lies
// wholly inside `after` once moved: nothing was cut or culled by the clip,
// and nothing will be.

#include <algorithm>
#include <concepts>

#include "geometry/bounds.h"
#include "geometry/point.h"

namespace geometry {

template <typename T>
struct Move {
  Point<T> offset{};
  Bounds<T> before{};
  Bounds<T> after{};

  // Whether `bounds` lay inside the old clip and, moved, lies inside the new one.
  constexpr bool keeps_whole(const Bounds<T>& bounds) const {
    return inside(bounds, before) && inside(moved(bounds), after);
  }

  constexpr Point<T> moved(Point<T> point) const { return {point.x + offset.x, point.y + offset.y}; }
  constexpr Bounds<T> moved(const Bounds<T>& bounds) const { return {moved(bounds.origin), bounds.size}; }

  // A content mask recorded under the old clip, as it is under the new one:
  // an edge the old clip set is the new clip's, an edge set inside the
  // moved output moves with it, cut by the new clip.
  constexpr Bounds<T> mask(const Bounds<T>& mask) const {
    const T left = mask.origin.x == before.origin.x ? after.origin.x : std::max(mask.origin.x + offset.x, after.origin.x);
    const T top = mask.origin.y == before.origin.y ? after.origin.y : std::max(mask.origin.y + offset.y, after.origin.y);
    const T right = right_of(mask) == right_of(before) ? right_of(after)
                                                       : std::min(right_of(mask) + offset.x, right_of(after));
    const T bottom = bottom_of(mask) == bottom_of(before) ? bottom_of(after)
                                                          : std::min(bottom_of(mask) + offset.y, bottom_of(after));
    return {{left, top}, {right - left, bottom - top}};
  }

  constexpr Move<ScaledPixels> scale(float factor) const
    requires std::same_as<T, Pixels>
  {
    return {offset.scale(factor), before.scale(factor), after.scale(factor)};
  }

 private:
  static constexpr T right_of(const Bounds<T>& bounds) { return bounds.origin.x + bounds.size.width; }
  static constexpr T bottom_of(const Bounds<T>& bounds) { return bounds.origin.y + bounds.size.height; }
  static constexpr bool inside(const Bounds<T>& inner, const Bounds<T>& outer) {
    return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
           right_of(inner) <= right_of(outer) && bottom_of(inner) <= bottom_of(outer);
  }
};

}  // namespace geometry
