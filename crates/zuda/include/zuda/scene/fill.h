#pragma once

// Fill: how a quad's background or a path is painted — a solid colour, a
// linear or radial gradient of two stops, or a slash pattern. Every kind's
// fields are present at once (the shader reads the one `fill_type` names);
// those of the other kinds stay zero.
//
// Fill and its parts are GPU instance records: field order, widths and
// padding are part of the shader interface. An element's Background holds
// the gradient and pattern records themselves, so painting copies them here
// unchanged.
//
// Debug forms: "LinearGradient(45.0, ColorStop { … }, ColorStop { … })",
// "RadialGradient(Circle, ColorStop { … }, ColorStop { … })",
// "SlashPattern(4.0, Hsla { … })".

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <fmt/core.h>

#include "color/color_stop.h"
#include "color/hsla.h"
#include "zuda/util/debug_formatter.h"

namespace zuda::scene {

enum class FillType : std::uint32_t {
  Solid = 0,
  LinearGradient = 1,
  RadialGradient = 2,
  SlashPattern = 3,
};

using color::ColorStop;

// The space a gradient's colours are mixed in between its stops; the
// shaders read the code.
enum class ColorSpace : std::uint32_t {
  Srgb = 0,
  Oklab = 1,
};

struct LinearGradient {
  float angle = 0.0f;  // degrees
  ColorSpace color_space = ColorSpace::Srgb;
  std::array<ColorStop, 2> color_stops{};

  friend constexpr bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

enum class RadialGradientShape : std::uint32_t {
  Ellipse = 0,  // shown as "Eclipse"
  Circle = 1,
};

struct RadialGradient {
  ColorSpace color_space = ColorSpace::Srgb;
  std::array<ColorStop, 2> color_stops{};
  RadialGradientShape shape = RadialGradientShape::Ellipse;

  friend constexpr bool operator==(const RadialGradient&, const RadialGradient&) = default;
};

struct SlashPattern {
  color::Hsla color;
  float height = 0.0f;

  friend constexpr bool operator==(const SlashPattern&, const SlashPattern&) = default;
};

struct Fill {
  FillType fill_type = FillType::Solid;
  color::Hsla color;  // the solid colour; for a slash pattern the pattern colour
  LinearGradient linear_gradient;
  RadialGradient radial_gradient;
  SlashPattern slash_pattern;
  std::uint32_t pad = 0;  // always 0

  // Each kind sets its own fields; every other field stays zero.
  static constexpr Fill from(const color::Hsla& color) {
    Fill fill;
    fill.color = color;
    return fill;
  }
  static constexpr Fill from(const LinearGradient& gradient) {
    Fill fill;
    fill.fill_type = FillType::LinearGradient;
    fill.linear_gradient = gradient;
    return fill;
  }
  static constexpr Fill from(const RadialGradient& gradient) {
    Fill fill;
    fill.fill_type = FillType::RadialGradient;
    fill.radial_gradient = gradient;
    return fill;
  }
  static constexpr Fill from(const SlashPattern& pattern) {
    Fill fill;
    fill.fill_type = FillType::SlashPattern;
    fill.color = pattern.color;
    fill.slash_pattern = pattern;
    return fill;
  }

  friend constexpr bool operator==(const Fill&, const Fill&) = default;
};

static_assert(std::is_trivially_copyable_v<Fill> && std::is_standard_layout_v<Fill>);
static_assert(sizeof(ColorStop) == 20 && offsetof(ColorStop, color) == 4);
static_assert(sizeof(ColorSpace) == 4);
static_assert(sizeof(LinearGradient) == 48 && offsetof(LinearGradient, color_stops) == 8);
static_assert(sizeof(RadialGradient) == 48 && offsetof(RadialGradient, color_stops) == 4 &&
              offsetof(RadialGradient, shape) == 44);
static_assert(sizeof(SlashPattern) == 20 && offsetof(SlashPattern, height) == 16);
static_assert(sizeof(Fill) == 140);
static_assert(offsetof(Fill, color) == 4 && offsetof(Fill, linear_gradient) == 20 &&
              offsetof(Fill, radial_gradient) == 68 && offsetof(Fill, slash_pattern) == 116 &&
              offsetof(Fill, pad) == 136);

}  // namespace zuda::scene

// "{}": "Eclipse" or "Circle".
template <>
struct fmt::formatter<zuda::scene::RadialGradientShape> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(zuda::scene::RadialGradientShape shape, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{}", shape == zuda::scene::RadialGradientShape::Circle ? "Circle" : "Eclipse");
  }
};

template <>
struct fmt::formatter<zuda::scene::LinearGradient> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::scene::LinearGradient& gradient, fmt::format_context& ctx) const;
};

template <>
struct fmt::formatter<zuda::scene::RadialGradient> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::scene::RadialGradient& gradient, fmt::format_context& ctx) const;
};

template <>
struct fmt::formatter<zuda::scene::SlashPattern> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::scene::SlashPattern& pattern, fmt::format_context& ctx) const;
};
