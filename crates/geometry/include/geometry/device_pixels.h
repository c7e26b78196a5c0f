#pragma once

// Physical pixels of a display or texture: a 32-bit signed count.

#include <compare>
#include <cstdint>

#include "geometry/detail/format.h"

namespace geometry {

struct DevicePixels {
  std::int32_t value = 0;

  constexpr DevicePixels() = default;
  constexpr explicit DevicePixels(std::int32_t value) : value(value) {}

  // The bytes a row of this many pixels takes, as an unsigned 32-bit number (wrapping).
  constexpr std::uint32_t to_bytes(std::uint8_t bytes_per_pixel) const {
    return static_cast<std::uint32_t>(value) * bytes_per_pixel;
  }

  constexpr bool is_zero() const { return value == 0; }

  // The same 32 bits: −1 gives 4294967295.
  constexpr explicit operator std::uint32_t() const { return static_cast<std::uint32_t>(value); }
  // Sign-extended: −1 gives 18446744073709551615.
  constexpr explicit operator std::uint64_t() const {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
  }

  // Arithmetic wraps around like the unsigned conversions above instead of overflowing.
  friend constexpr DevicePixels operator-(DevicePixels a) { return DevicePixels(wrap(0u - bits(a))); }
  friend constexpr DevicePixels operator+(DevicePixels a, DevicePixels b) { return DevicePixels(wrap(bits(a) + bits(b))); }
  friend constexpr DevicePixels operator-(DevicePixels a, DevicePixels b) { return DevicePixels(wrap(bits(a) - bits(b))); }
  friend constexpr DevicePixels operator*(DevicePixels a, std::int32_t factor) {
    return DevicePixels(wrap(bits(a) * static_cast<std::uint32_t>(factor)));
  }
  friend constexpr DevicePixels operator*(std::int32_t factor, DevicePixels a) { return a * factor; }
  friend constexpr DevicePixels& operator+=(DevicePixels& a, DevicePixels b) { return a = a + b; }
  friend constexpr DevicePixels& operator-=(DevicePixels& a, DevicePixels b) { return a = a - b; }

  friend constexpr bool operator==(DevicePixels, DevicePixels) = default;
  friend constexpr std::strong_ordering operator<=>(DevicePixels, DevicePixels) = default;

 private:
  static constexpr std::uint32_t bits(DevicePixels pixels) { return static_cast<std::uint32_t>(pixels.value); }
  static constexpr std::int32_t wrap(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }
};

}  // namespace geometry

// "{:?}": "12 px (device)".
template <>
struct fmt::formatter<geometry::DevicePixels> : geometry::detail::FormParser<geometry::detail::Forms::Debug> {
  fmt::format_context::iterator format(geometry::DevicePixels pixels, fmt::format_context& ctx) const;
};
