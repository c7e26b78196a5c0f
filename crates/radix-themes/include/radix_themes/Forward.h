#pragma once

// Forward declarations of the radix-style theme's types, for headers that
// only name them.

#include <cstdint>

namespace xsystem::xtheme {
class Radius;  // a corner-radius setting (radix_themes::xtheme::Radius)
}  // namespace xsystem::xtheme

namespace radix_themes::xtheme {

struct Color;                             // one palette colour's scales and roles for one mode
enum class AccentColor : std::uint8_t;    // a colour a theme or a component chooses (26)
enum class GrayColor : std::uint8_t;      // the theme's gray (six)
enum class ColorVariant : std::uint8_t;   // which of the theme's colours a component takes
class ThemePolychromy;                    // the theme's colour part: every colour record for one mode
using Radius = xsystem::xtheme::Radius;
struct FontWeights;                       // the theme's five font weights
class Theme;                              // the radix-style theme record

}  // namespace radix_themes::xtheme
