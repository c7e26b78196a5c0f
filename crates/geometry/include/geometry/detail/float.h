#pragma once

// Float rules shared by the units and shapes: the IEEE 754 total order,
// rounding halves away from zero, and saturating conversion to integers.

#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>

namespace geometry::detail {

// Maps a float's bits to a signed integer whose order is the IEEE 754 total
// order: −NaN < −inf < … < −0 < +0 < … < +inf < +NaN, equal only for equal bits.
constexpr std::int32_t total_order_key(float value) {
  const auto bits = std::bit_cast<std::int32_t>(value);
  // A set sign bit flips the other 31 bits, so larger negative magnitudes sort lower.
  return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

constexpr std::strong_ordering total_order(float a, float b) { return total_order_key(a) <=> total_order_key(b); }

// Adds the largest float below one half, carrying the value's sign, then drops
// the fraction: halves go away from zero and 0.49999997 stays at 0.
inline float round_half_away_from_zero(float value) {
  return std::trunc(value + std::copysign(0.49999997f, value));
}

// Drops the fraction toward zero; NaN gives 0 and values beyond the 32-bit
// range give the nearest limit.
constexpr std::int32_t saturating_i32(float value) {
  if (value != value) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace geometry::detail
