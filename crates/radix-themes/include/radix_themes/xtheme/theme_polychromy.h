#pragma once

// ThemePolychromy: the colour part of the radix-style theme, for one mode.
// It holds a Color record for every palette colour, copied from the shared
// palette (radix_colors::shared_color_scales), the black and white overlay
// scales, and the theme's three choices: the accent, the second colour and
// the gray. A change of mode builds a new one with the same choices; records
// are never edited in place.
//
// The lookups (color_scale, muted_color, record, render_color) return
// references into it and cost nothing: skins call them on every render.

#include <array>
#include <cstddef>

#include "color/color_scale.h"
#include "color/hsla.h"
#include "radix_colors/color_scales.h"
#include "radix_themes/xtheme/color.h"
#include "xsystem/xtheme/six_scale.h"
#include "xsystem/xtheme/theme_mode.h"
#include "zuda/style/box_shadow.h"

namespace radix_themes::xtheme {

class ThemePolychromy {
 public:
  ThemePolychromy(xsystem::xtheme::ThemeMode mode, AccentColor accent, AccentColor second, GrayColor gray);

  // The record a variant names: the theme's accent, second colour or gray, or
  // the palette's blue, ruby, yellow or green whatever the theme chose.
  const Color& color_scale(ColorVariant variant) const;
  // The theme's gray.
  const Color& muted_color() const { return record(gray_); }
  // The record of a palette colour an accent names (gray is the palette's
  // gray, not the theme's).
  const Color& record(AccentColor color) const;
  const Color& record(GrayColor gray) const;

  // A solid panel: white in light mode, step 2 of the theme's gray in dark.
  color::Hsla color_panel_solid() const;
  // The six shadow levels of the mode (xtheme/shadow.h).
  xsystem::xtheme::SixScale<zuda::style::BoxShadows> shadow() const;

  // Every record: the colours around the wheel, then the six grays in
  // GrayColor order.
  const std::array<Color, radix_colors::palette_color_count>& colors() const { return colors_; }
  const color::ColorScale& black_alpha() const { return black_alpha_; }
  const color::ColorScale& white_alpha() const { return white_alpha_; }
  AccentColor accent() const { return accent_; }
  AccentColor second() const { return second_; }
  GrayColor gray() const { return gray_; }
  xsystem::xtheme::ThemeMode mode() const { return mode_; }

  friend bool operator==(const ThemePolychromy&, const ThemePolychromy&) = default;

 private:
  const Color& record(radix_colors::PaletteColor color) const;

  std::array<Color, radix_colors::palette_color_count> colors_;
  color::ColorScale black_alpha_;
  color::ColorScale white_alpha_;
  AccentColor accent_;
  AccentColor second_;
  GrayColor gray_;
  xsystem::xtheme::ThemeMode mode_;
};

}  // namespace radix_themes::xtheme
