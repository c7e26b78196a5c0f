#pragma once

// An RGB colour with alpha, each channel a 32-bit float nominally from 0 to
// 1. The form colours are written in (hexadecimal text and literals); the
// interface works in Hsla (color/hsla.h).
//
// "{}" and "{:?}" alike print the channels as one 0xRRGGBBAA number,
// "rgba(0x3e63ddff)": each channel times 255, truncated and kept within
// 0..255, so a channel beyond the range never spills into its neighbour.

#include <cstdint>
#include <string_view>

#include <fmt/core.h>

#include "xstd/error.h"

namespace color {

struct Rgba {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  // Hex text: "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa", white space around
  // it allowed, alpha opaque when absent. Each digit of the short forms
  // stands for itself written twice ("#f00" is "#ff0000"). A component may
  // be written with a leading "+" ("#+f+f+f" is "#0f0f0f"), as unsigned
  // number parsing allows. Errors quote the text as given.
  static xstd::Result<Rgba> try_from(std::string_view text);

  friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

namespace detail {
constexpr float channel(std::uint32_t value, unsigned shift) {
  return static_cast<float>((value >> shift) & 0xFFu) / 255.0f;
}
}  // namespace detail

// Red, green and blue on a 0..255 scale, opaque; nothing is clamped.
constexpr Rgba rgb(float red, float green, float blue) { return {red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f}; }

// Four fractions, stored as they are.
constexpr Rgba rgba_unit(float red, float green, float blue, float alpha) { return {red, green, blue, alpha}; }

// 0xRRGGBB, opaque.
constexpr Rgba rgb_hex(std::uint32_t hex) {
  return {detail::channel(hex, 16), detail::channel(hex, 8), detail::channel(hex, 0), 1.0f};
}

// 0xRRGGBBAA.
constexpr Rgba rgba_hex(std::uint32_t hex) {
  return {detail::channel(hex, 24), detail::channel(hex, 16), detail::channel(hex, 8), detail::channel(hex, 0)};
}

}  // namespace color

template <>
struct fmt::formatter<color::Rgba> {
  // "{}" or "{:?}": the same text.
  constexpr auto parse(fmt::format_parse_context& ctx) -> decltype(ctx.begin()) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == '?') ++it;
    if (it != ctx.end() && *it != '}') ctx.on_error("a colour prints as {} or {:?}");
    return it;
  }
  fmt::format_context::iterator format(const color::Rgba& color, fmt::format_context& ctx) const;
};
