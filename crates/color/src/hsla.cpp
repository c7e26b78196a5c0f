/*
 * Mixes two colours by turning both into RGB, combining the channels there and converting the
 * result back with Hsla::from. That round trip does not keep every component: a grey comes back
 * with hue and saturation 0, and hue 1 comes back as hue 0. The printers of Hsla and ColorStop are
 * here too, and a stop's text embeds the debug form of its colour.
 */
#include "color/hsla.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "color/color_stop.h"
#include "xstd/number_text.h"

namespace color {
namespace {

// floor(value) as a sector number: NaN gives 0, values beyond the 32-bit
// range the nearest limit.
std::int32_t sector_of(float value) {
  const float floored = std::floor(value);
  if (std::isnan(floored)) return 0;
  // 2147483648.0f is one past the largest 32-bit integer, which a float cannot hold exactly.
  // Casting a float beyond the integer's range would be undefined, so both ends are caught first.
  if (floored >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (floored <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(floored);
}

// HSL to RGB in 32-bit arithmetic, each channel clamped to 0..1.
Rgba to_rgba(const Hsla& color) {
  // For an in-range colour, chroma is the spread between the largest and smallest channel, m the
  // smallest channel, and x the middle one's height above m. With h = 5/6, s = 1, l = 0.25: chroma
  // is 0.5, h6 is 5, x is 0.5 and m is 0, so sector 5 gives (0.5, 0, 0.5).
  const float chroma = (1.0f - std::fabs(2.0f * color.l - 1.0f)) * color.s;
  const float h6 = color.h * 6.0f;
  const float x = chroma * (1.0f - std::fabs(std::fmod(h6, 2.0f) - 1.0f));
  const float m = -0.5f * chroma + color.l;
  const float cm = chroma + m;
  const float xm = x + m;

  float r = cm, g = m, b = xm;  // sector 5, and any sector out of range
  switch (sector_of(h6)) {
    case 0:
    case 6:
      r = cm, g = xm, b = m;
      break;
    case 1:
      r = xm, g = cm, b = m;
      break;
    case 2:
      r = m, g = cm, b = xm;
      break;
    case 3:
      r = m, g = xm, b = cm;
      break;
    case 4:
      r = xm, g = m, b = cm;
      break;
    default:
      break;
  }
  return {std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f), color.a};
}

}  // namespace

Hsla Hsla::from(const Rgba& rgba) {
  // fmax and fmin pass over a NaN operand.
  const float max = std::fmax(std::fmax(rgba.r, rgba.g), rgba.b);
  const float min = std::fmin(std::fmin(rgba.r, rgba.g), rgba.b);
  const float delta = max - min;
  const float l = (max + min) / 2.0f;

  float s = 0.0f;
  // At lightness 0 or 1 one of these divisors would be zero, so saturation stays 0 there.
  if (l != 0.0f && l != 1.0f) s = l < 0.5f ? delta / (2.0f * l) : delta / (2.0f - 2.0f * l);

  float h = 0.0f;
  if (delta != 0.0f) {
    if (max == rgba.r) {
      // For (0.5, 0, 0.5) this is -0.5 / 0.5 = -1, which wraps to 5 and gives hue 5/6.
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

Hsla Hsla::blend(const Hsla& over) const {
  const float alpha = over.a;
  // Both early returns skip the trip through RGB, so the colour comes back bit for bit; here the
  // result also carries over's alpha, not this colour's.
  if (alpha >= 1.0f) return over;
  if (alpha <= 0.0f) return *this;
  const Rgba base = to_rgba(*this);
  const Rgba top = to_rgba(over);
  const auto mix = [alpha](float below, float above) { return above * alpha + below * (1.0f - alpha); };
  return from({mix(base.r, top.r), mix(base.g, top.g), mix(base.b, top.b), a});
}

Hsla Hsla::interpolate(const Hsla& other, float t) const {
  // A local called `from` would hide the Hsla::from that the return below calls.
  const Rgba from_rgba = to_rgba(*this);
  const Rgba to = to_rgba(other);
  const auto lerp = [t](float start, float end) { return start + (end - start) * t; };
  return from({lerp(from_rgba.r, to.r), lerp(from_rgba.g, to.g), lerp(from_rgba.b, to.b), lerp(a, other.a)});
}

Hsla opaque_grey(float lightness, float alpha) {
  return {0.0f, 0.0f, std::clamp(lightness, 0.0f, 1.0f), std::clamp(alpha, 0.0f, 1.0f)};
}

}  // namespace color

fmt::format_context::iterator fmt::formatter<color::Hsla>::format(const color::Hsla& color,
                                                                   fmt::format_context& ctx) const {
  using xstd::FloatStyle;
  using xstd::format_float;
  if (!debug) {
    return fmt::format_to(ctx.out(), "hsla({:.2f}, {:.2f}%, {:.2f}%, {:.2f})", color.h * 360.0f, color.s * 100.0f,
                          color.l * 100.0f, color.a);
  }
  return fmt::format_to(ctx.out(), "Hsla {{ h: {}, s: {}, l: {}, a: {} }}", format_float(color.h, FloatStyle::Debug),
                        format_float(color.s, FloatStyle::Debug), format_float(color.l, FloatStyle::Debug),
                        format_float(color.a, FloatStyle::Debug));
}

fmt::format_context::iterator fmt::formatter<color::ColorStop>::format(const color::ColorStop& stop,
                                                                        fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "ColorStop {{ position: {}, color: {:?} }}",
                        xstd::format_float(stop.position, xstd::FloatStyle::Debug), stop.color);
}
