#include "color/hsla.h"

#include <algorithm>
#include <cmath>

namespace color {

Hsla Hsla::from(const Rgba& rgba) {
  const float max = std::max({rgba.r, rgba.g, rgba.b});
  const float min = std::min({rgba.r, rgba.g, rgba.b});
  const float delta = max - min;
  const float l = (max + min) / 2.0f;

  float s = 0.0f;
  if (l != 0.0f && l != 1.0f) s = l < 0.5f ? delta / (2.0f * l) : delta / (2.0f - 2.0f * l);

  float h = 0.0f;
  if (delta != 0.0f) {
    if (max == rgba.r) {
      float sector = std::fmod((rgba.g - rgba.b) / delta, 6.0f);
      if (sector < 0.0f) sector += 6.0f;
      h = sector / 6.0f;
    } else if (max == rgba.g) {
      h = ((rgba.b - rgba.r) / delta + 2.0f) / 6.0f;
    } else {
      h = ((rgba.r - rgba.g) / delta + 4.0f) / 6.0f;
    }
  }
  return {h, s, l, rgba.a};
}

Hsla opaque_grey(float lightness, float alpha) {
  return {0.0f, 0.0f, std::clamp(lightness, 0.0f, 1.0f), std::clamp(alpha, 0.0f, 1.0f)};
}

}  // namespace color
