#pragma once

// The colour palette the radix-style theme takes every colour from: 31
// colours, each with four twelve-step scales (light, dark, and the alpha
// scales that give the same steps as translucent overlays), and two overlay
// scales of black and white at rising opacity (5 % to 95 %).
//
// The values are generated at build time from the pinned palette package
// (tools/palette.cmake) as 1,512 "#rrggbbaa" texts; color_scales() parses
// them all, so the program builds the table once: shared_color_scales() holds
// it for every theme to copy from.

#include <array>
#include <cstddef>
#include <cstdint>

#include "color/color_scale.h"
#include "xstd/shared_string.h"
#include "xsystem/xtheme/theme_mode.h"

namespace radix_colors {

// The 31 colours in palette order: the six grays, then the colours around
// the wheel.
enum class PaletteColor : std::uint8_t {
  Gray, Mauve, Slate, Sage, Olive, Sand,
  Gold, Bronze, Brown, Yellow, Amber, Orange, Tomato, Red, Ruby, Crimson, Pink, Plum, Purple, Violet, Iris,
  Indigo, Blue, Cyan, Teal, Jade, Green, Grass, Lime, Mint, Sky,
};
inline constexpr std::size_t palette_color_count = 31;

// One colour's scales.
struct ColorScaleSet {
  xstd::SharedString name;  // "Gray", "Indigo", …
  color::ColorScale light;
  color::ColorScale dark;
  color::ColorScale light_alpha;
  color::ColorScale dark_alpha;

  // The solid scale of the mode.
  const color::ColorScale& color_scale(xsystem::xtheme::ThemeMode mode) const {
    return mode == xsystem::xtheme::ThemeMode::Dark ? dark : light;
  }
  // The alpha scale of the mode.
  const color::ColorScale& color_scale_alpha(xsystem::xtheme::ThemeMode mode) const {
    return mode == xsystem::xtheme::ThemeMode::Dark ? dark_alpha : light_alpha;
  }

  friend bool operator==(const ColorScaleSet&, const ColorScaleSet&) = default;
};

struct ColorScales {
  std::array<ColorScaleSet, palette_color_count> sets;  // in PaletteColor order
  color::ColorScale black_alpha;
  color::ColorScale white_alpha;

  const ColorScaleSet& set(PaletteColor color) const { return sets[static_cast<std::size_t>(color)]; }

  friend bool operator==(const ColorScales&, const ColorScales&) = default;
};

// Parses the whole palette (1,512 texts) into a new table.
ColorScales color_scales();

// The palette, built by the first caller (once, whichever thread asks first:
// the others wait for it) and only read from then on.
const ColorScales& shared_color_scales();

}  // namespace radix_colors
