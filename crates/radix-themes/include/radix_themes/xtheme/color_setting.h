#pragma once

// A component's colour settings as behaviour-only components store them,
// one byte each, read as the theme's types:
//
//   colour   an AccentColor id; 26 and above: none (the theme's choice)
//   role     a ColorVariant; values above 6 paint as Gray

#include <cstdint>
#include <optional>

#include "radix_themes/xtheme/color.h"

namespace radix_themes::xtheme {

constexpr std::optional<AccentColor> accent_color_setting(std::uint8_t id) {
  if (id >= accent_color_count) return std::nullopt;
  return static_cast<AccentColor>(id);
}

constexpr ColorVariant color_variant_setting(std::uint8_t role) {
  if (role > static_cast<std::uint8_t>(ColorVariant::Green)) return ColorVariant::Gray;
  return static_cast<ColorVariant>(role);
}

}  // namespace radix_themes::xtheme
