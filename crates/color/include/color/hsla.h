#pragma once

// A colour as hue, saturation, lightness and alpha, each a 32-bit float from
// 0 to 1 (the hue as a fraction of a turn, so 0 and 1 are the same hue).
// Styles, fills and themes hold colours in this form.
//
// The constructors clamp each component into 0..1 and the adjustments
// (fade, saturate, light, alpha) keep an in-range colour in range;
// set_alpha and direct field writes store what they are given.
//
// Mixing two colours (blend, interpolate) goes through RGB: the path runs
// straight through the colour cube, not around the hue circle, so two
// complementary colours meet in a grey halfway.
//
// Two colours are equal when their components have the same bit patterns:
// 0 and −0 differ, and a NaN equals the identical NaN, so a colour always
// equals itself (and can key a cache).
//
// "{}" writes the CSS-like form "hsla(0.00, 100.00%, 50.00%, 1.00)" (hue in
// degrees, saturation and lightness in percent, two decimals each); "{:?}"
// the record form "Hsla { h: 0.0, s: 1.0, l: 0.5, a: 1.0 }".

#include <bit>
#include <cstdint>

#include <fmt/core.h>

#include "color/rgba.h"

namespace color {

namespace detail {
// `value` brought into 0..1 as std::clamp does it (a NaN stays NaN), written
// out so that this header, which every style and paint reads, needs no
// <algorithm>.
constexpr float clamp_unit(float value) { return value < 0.0f ? 0.0f : (1.0f < value ? 1.0f : value); }
}  // namespace detail

struct Hsla {
  float h = 0.0f;
  float s = 0.0f;
  float l = 0.0f;
  float a = 0.0f;

  // The standard RGB to HSL conversion; alpha is kept. A NaN channel takes
  // no part in the maximum and minimum.
  static Hsla from(const Rgba& rgba);

  // Exactly when alpha is 0 (−0 too; NaN is not).
  constexpr bool is_transparent() const { return a == 0.0f; }

  // A copy with the given alpha, clamped to 0..1.
  constexpr Hsla alpha(float value) const {
    Hsla copy = *this;
    copy.a = detail::clamp_unit(value);
    return copy;
  }

  // A copy with the given alpha as it is, unclamped.
  constexpr Hsla set_alpha(float value) const {
    Hsla copy = *this;
    copy.a = value;
    return copy;
  }

  // fade, saturate and light move one component toward 1 for a positive
  // factor and toward 0 for a negative one, by that fraction of the way: 1
  // gives 1, −1 gives 0, 0 keeps it, and factors beyond ±1 act as ±1.

  // Alpha moved by `factor`. With a factor from fade_factor_from_opacity
  // (color/color.h) the alpha is multiplied by the opacity.
  constexpr Hsla fade(float factor) const {
    Hsla copy = *this;
    copy.a = moved(a, factor);
    return copy;
  }

  // Saturation moved by `factor`.
  constexpr Hsla saturate(float factor) const {
    Hsla copy = *this;
    copy.s = moved(s, factor);
    return copy;
  }

  // Lightness moved by `factor`.
  constexpr Hsla light(float factor) const {
    Hsla copy = *this;
    copy.l = moved(l, factor);
    return copy;
  }

  // A copy whose alpha is multiplied by 1 − amount, the amount clamped to 0..1.
  constexpr Hsla fade_out(float amount) const {
    Hsla faded = *this;
    faded.a *= 1.0f - detail::clamp_unit(amount);
    return faded;
  }

  // `over` laid over this colour with over's alpha: over itself when it is
  // opaque, this colour when over is fully transparent, otherwise the RGB
  // channels mixed by that alpha. The result keeps this colour's alpha
  // (alphas are not composed).
  Hsla blend(const Hsla& over) const;

  // The colour a fraction t of the way from this one to `other`: RGB channels
  // and alpha move linearly; t is not clamped.
  Hsla interpolate(const Hsla& other, float t) const;

  friend constexpr bool operator==(const Hsla& x, const Hsla& y) {
    return bits(x.h) == bits(y.h) && bits(x.s) == bits(y.s) && bits(x.l) == bits(y.l) && bits(x.a) == bits(y.a);
  }

 private:
  // The move of fade, saturate and light.
  static constexpr float moved(float value, float factor) {
    return factor > 0.0f ? (1.0f < factor ? 1.0f : factor) * (1.0f - value) + value
                          : ((factor < -1.0f ? -1.0f : factor) + 1.0f) * value;
  }

  static constexpr std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }
};

// Hue in degrees, saturation and lightness in percent, alpha as a fraction;
// each is brought into 0..1 and clamped there (a hue of 360 gives 1, the same
// hue as 0).
constexpr Hsla hsla(float hue, float saturation, float lightness, float alpha) {
  return {detail::clamp_unit(hue / 360.0f), detail::clamp_unit(saturation / 100.0f),
          detail::clamp_unit(lightness / 100.0f), detail::clamp_unit(alpha)};
}

// As hsla, opaque.
constexpr Hsla hsl(float hue, float saturation, float lightness) { return hsla(hue, saturation, lightness, 1.0f); }

// Four fractions, each clamped to 0..1.
constexpr Hsla hsla_unit(float hue, float saturation, float lightness, float alpha) {
  return {detail::clamp_unit(hue), detail::clamp_unit(saturation), detail::clamp_unit(lightness),
          detail::clamp_unit(alpha)};
}

constexpr Hsla black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
constexpr Hsla white() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
constexpr Hsla red() { return {0.0f, 1.0f, 0.5f, 1.0f}; }
constexpr Hsla transparent_black() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
constexpr Hsla transparent_white() { return {0.0f, 0.0f, 1.0f, 0.0f}; }

// A grey of the given lightness and alpha, each clamped to 0..1.
Hsla opaque_grey(float lightness, float alpha);

}  // namespace color

template <>
struct fmt::formatter<color::Hsla> {
  // "{}" or "{:?}".
  constexpr auto parse(fmt::format_parse_context& ctx) -> decltype(ctx.begin()) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == '?') {
      debug = true;
      ++it;
    }
    if (it != ctx.end() && *it != '}') ctx.on_error("a colour prints as {} or {:?}");
    return it;
  }
  fmt::format_context::iterator format(const color::Hsla& color, fmt::format_context& ctx) const;

  bool debug = false;
};
