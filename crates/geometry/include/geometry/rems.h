#pragma once

// Multiples of the root font size (the rem size, given in Pixels wherever a
// rem value is resolved).

#include "geometry/detail/float_unit.h"
#include "geometry/detail/format.h"
#include "xstd/interpolatable.h"

namespace geometry {

struct Rems : detail::FloatUnit<Rems> {
  using FloatUnit::FloatUnit;

  constexpr Rems interpolate(Rems other, float t) const { return Rems(xstd::interpolate(value, other.value, t)); }
};

constexpr Rems rems(float count) { return Rems(count); }
constexpr Rems rems_075() { return Rems(0.75f); }
constexpr Rems rems_0875() { return Rems(0.875f); }
constexpr Rems rems_1() { return Rems(1.0f); }
constexpr Rems rems_2() { return Rems(2.0f); }
// Spacing in quarter-rem steps: rems_4x(4) is 1 rem.
constexpr Rems rems_4x(float quarters) { return Rems(quarters * 0.25f); }

}  // namespace geometry

// "{}": "1.5rem".
template <>
struct fmt::formatter<geometry::Rems> : geometry::detail::FormParser<geometry::detail::Forms::Display> {
  fmt::format_context::iterator format(geometry::Rems rems, fmt::format_context& ctx) const;
};
