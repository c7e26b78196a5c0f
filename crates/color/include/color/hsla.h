#pragma once

// A colour as hue, saturation, lightness and alpha, each a 32-bit float from
// 0 to 1 (the hue as a fraction of a turn). Styles, fills and themes hold
// colours in this form.

#include "color/rgba.h"

namespace color {

struct Hsla {
  float h = 0.0f;
  float s = 0.0f;
  float l = 0.0f;
  float a = 0.0f;

  // The standard RGB to HSL conversion; alpha is kept.
  static Hsla from(const Rgba& rgba);

  friend constexpr bool operator==(const Hsla&, const Hsla&) = default;
};

constexpr Hsla transparent_black() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
constexpr Hsla white() { return {0.0f, 0.0f, 1.0f, 1.0f}; }

// A grey of the given lightness and alpha, each clamped to 0..1.
Hsla opaque_grey(float lightness, float alpha);

}  // namespace color
