#pragma once

// An RGB colour with alpha, each channel a 32-bit float from 0 to 1. The
// form colours are written in (hexadecimal literals); the interface works in
// Hsla (color/hsla.h).

#include <cstdint>

namespace color {

struct Rgba {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

namespace detail {
constexpr float channel(std::uint32_t value, unsigned shift) {
  return static_cast<float>((value >> shift) & 0xFFu) / 255.0f;
}
}  // namespace detail

// 0xRRGGBB, opaque.
constexpr Rgba rgb_hex(std::uint32_t hex) {
  return {detail::channel(hex, 16), detail::channel(hex, 8), detail::channel(hex, 0), 1.0f};
}

// 0xRRGGBBAA.
constexpr Rgba rgba_hex(std::uint32_t hex) {
  return {detail::channel(hex, 24), detail::channel(hex, 16), detail::channel(hex, 8), detail::channel(hex, 0)};
}

}  // namespace color
