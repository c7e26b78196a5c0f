#pragma once

// The colours of the radix-style theme.
//
//   Color          what a skin paints one palette colour with, for one mode:
//                  its solid and alpha scales, and its role colours
//   AccentColor    the colours a theme or a component may choose (26: every
//                  palette colour but five of the six grays)
//   GrayColor      the six grays a theme may take as its gray
//   ColorVariant   which colour a component takes: the theme's accent,
//                  second colour or gray, or a fixed status colour
//
// A component's own colour is an optional AccentColor; absent, the theme's
// choice for its variant applies (render_color, xtheme/xrender_color.h).

#include <cstddef>
#include <cstdint>

#include "color/color_scale.h"
#include "color/hsla.h"
#include "radix_colors/color_scales.h"
#include "xsystem/xtheme/theme_mode.h"

namespace radix_themes::xtheme {

struct Color {
  color::ColorScale scale;        // solid steps of the mode (step 1 to 12)
  color::ColorScale alpha_scale;  // alpha steps of the mode (a1 to a12)
  color::Hsla indicator;          // step 9
  color::Hsla contrast;           // white: what reads on step 9
  color::Hsla surface;            // a translucent tint of the colour, the same in both modes
  color::Hsla track;              // step 9

  // The record of a palette colour.
  static Color of(radix_colors::PaletteColor source, xsystem::xtheme::ThemeMode mode);

  // One constructor per palette colour.
  static Color gray(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Gray, mode); }
  static Color mauve(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Mauve, mode); }
  static Color slate(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Slate, mode); }
  static Color sage(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Sage, mode); }
  static Color olive(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Olive, mode); }
  static Color sand(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Sand, mode); }
  static Color gold(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Gold, mode); }
  static Color bronze(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Bronze, mode); }
  static Color brown(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Brown, mode); }
  static Color yellow(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Yellow, mode); }
  static Color amber(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Amber, mode); }
  static Color orange(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Orange, mode); }
  static Color tomato(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Tomato, mode); }
  static Color red(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Red, mode); }
  static Color ruby(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Ruby, mode); }
  static Color crimson(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Crimson, mode); }
  static Color pink(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Pink, mode); }
  static Color plum(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Plum, mode); }
  static Color purple(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Purple, mode); }
  static Color violet(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Violet, mode); }
  static Color iris(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Iris, mode); }
  static Color indigo(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Indigo, mode); }
  static Color blue(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Blue, mode); }
  static Color cyan(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Cyan, mode); }
  static Color teal(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Teal, mode); }
  static Color jade(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Jade, mode); }
  static Color green(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Green, mode); }
  static Color grass(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Grass, mode); }
  static Color lime(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Lime, mode); }
  static Color mint(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Mint, mode); }
  static Color sky(xsystem::xtheme::ThemeMode mode) { return of(radix_colors::PaletteColor::Sky, mode); }

  friend bool operator==(const Color&, const Color&) = default;
};

// Id 0 is the palette colour gray itself, not the theme's chosen gray.
enum class AccentColor : std::uint8_t {
  Gray, Gold, Bronze, Brown, Yellow, Amber, Orange, Tomato, Red, Ruby, Crimson, Pink, Plum,
  Purple, Violet, Iris, Indigo, Blue, Cyan, Teal, Jade, Green, Grass, Lime, Mint, Sky,
};
inline constexpr std::size_t accent_color_count = 26;

enum class GrayColor : std::uint8_t { Gray, Mauve, Slate, Sage, Olive, Sand };

enum class ColorVariant : std::uint8_t { Accent, Second, Gray, Blue, Ruby, Yellow, Green };

// The palette colour an accent names; an id outside the 26 stops the program.
radix_colors::PaletteColor palette_color(AccentColor color);
// The palette colour of a gray; an id outside the six stops the program.
radix_colors::PaletteColor palette_color(GrayColor gray);

}  // namespace radix_themes::xtheme
