#pragma once

// Logical pixels multiplied by the display's scale factor: the unit of painted
// primitives. Ordered by the IEEE 754 total order, like Pixels.

#include <cmath>
#include <compare>

#include "geometry/detail/float.h"
#include "geometry/detail/float_unit.h"
#include "geometry/device_pixels.h"

namespace geometry {

struct ScaledPixels : detail::FloatUnit<ScaledPixels> {
  using FloatUnit::FloatUnit;

  // The count as a float, rounded to nearest beyond 2^24.
  constexpr explicit ScaledPixels(DevicePixels device) : FloatUnit(static_cast<float>(device.value)) {}

  ScaledPixels floor() const { return ScaledPixels(std::floor(value)); }
  ScaledPixels ceil() const { return ScaledPixels(std::ceil(value)); }
  // To the nearest whole number, halves away from zero.
  ScaledPixels round() const { return ScaledPixels(detail::round_half_away_from_zero(value)); }
  constexpr ScaledPixels half() const { return ScaledPixels(value * 0.5f); }
  // Flips the sign bit: 0 becomes −0.
  constexpr ScaledPixels negate() const { return -*this; }

  friend constexpr std::strong_ordering operator<=>(ScaledPixels a, ScaledPixels b) {
    return detail::total_order(a.value, b.value);
  }
};

}  // namespace geometry
