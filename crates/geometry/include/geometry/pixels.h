#pragma once

// Logical pixels (the platform's points): the unit of every layout and style
// value. Pixels are ordered by the IEEE 754 total order, so every comparison,
// sort, min and max has an answer: −0 < +0, and NaN sorts beyond the
// infinities on the side of its sign bit. Equality stays numeric (−0 == +0,
// NaN equals nothing); ask `(a <=> b) == 0` for equality in the total order.

#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>

#include "geometry/detail/float.h"
#include "geometry/detail/float_unit.h"
#include "geometry/detail/format.h"
#include "geometry/rems.h"
#include "geometry/scaled_pixels.h"
#include "xstd/interpolatable.h"

namespace geometry {

struct Pixels : detail::FloatUnit<Pixels> {
  using FloatUnit::FloatUnit;

  // Narrowed to 32 bits, round to nearest.
  static constexpr Pixels from_f64(double value) { return Pixels(static_cast<float>(value)); }
  // Round to nearest beyond 2^24.
  static constexpr Pixels from_u32(std::uint32_t value) { return Pixels(static_cast<float>(value)); }

  constexpr explicit operator float() const { return value; }
  constexpr explicit operator double() const { return value; }

  Pixels floor() const { return Pixels(std::floor(value)); }
  Pixels ceil() const { return Pixels(std::ceil(value)); }
  // To the nearest whole number, halves away from zero: 2.5 gives 3, −2.5 gives −3.
  Pixels round() const { return Pixels(detail::round_half_away_from_zero(value)); }
  Pixels abs() const { return Pixels(std::fabs(value)); }
  // 1 carrying the value's sign (−0 gives −1); NaN gives NaN.
  Pixels signum() const { return std::isnan(value) ? *this : Pixels(std::copysign(1.0f, value)); }
  constexpr Pixels half() const { return Pixels(value * 0.5f); }
  // True for −0, false for NaN.
  constexpr bool is_zero() const { return value == 0.0f; }

  constexpr ScaledPixels scale(float factor) const { return ScaledPixels(value * factor); }
  constexpr Rems to_rems(Pixels rem_size) const { return Rems(value / rem_size.value); }
  constexpr Pixels interpolate(Pixels other, float t) const { return Pixels(xstd::interpolate(value, other.value, t)); }

  // A count of pixels, the count rounded to the nearest float.
  template <std::integral Count>
  friend constexpr Pixels operator*(Pixels pixels, Count count) {
    return Pixels(static_cast<float>(count) * pixels.value);
  }

  friend constexpr std::strong_ordering operator<=>(Pixels a, Pixels b) { return detail::total_order(a.value, b.value); }
};

constexpr Pixels px(float value) { return Pixels(value); }
constexpr Pixels px_0() { return Pixels(0.0f); }
constexpr Pixels px_1() { return Pixels(1.0f); }

// Rems resolved against a rem size.
constexpr Pixels operator*(Rems rems, Pixels rem_size) { return Pixels(rems.value * rem_size.value); }

}  // namespace geometry

// "{}": "12px"; "{:?}": "12 px".
template <>
struct fmt::formatter<geometry::Pixels> : geometry::detail::FormParser<geometry::detail::Forms::DisplayAndDebug> {
  fmt::format_context::iterator format(geometry::Pixels pixels, fmt::format_context& ctx) const;
};
