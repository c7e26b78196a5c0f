#include "radix_themes/xtheme/color.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "color/rgba.h"
#include "xlog/fatal.h"

namespace radix_themes::xtheme {
namespace {

using radix_colors::PaletteColor;

// The surface tint of each palette colour (0xRRGGBBAA), in palette order: a
// near-white wash of the hue at 80 % opacity.
constexpr std::array<std::uint32_t, radix_colors::palette_color_count> surfaces = {
    0xffffffcc, 0xffffffcc, 0xffffffcc, 0xffffffcc, 0xffffffcc, 0xffffffcc,  // the grays
    0xf9f8efcc,  // gold
    0xfdf5f3cc,  // bronze
    0xfbf8f4cc,  // brown
    0xfefbe4cc,  // yellow
    0xfefae4cc,  // amber
    0xfff5e9cc,  // orange
    0xfff6f5cc,  // tomato
    0xfff5f5cc,  // red
    0xfff5f6cc,  // ruby
    0xfef5f8cc,  // crimson
    0xfef5facc,  // pink
    0xfdf5fdcc,  // plum
    0xfaf5fecc,  // purple
    0xf9f6ffcc,  // violet
    0xf6f6ffcc,  // iris
    0xf5f8ffcc,  // indigo
    0xf1f9ffcc,  // blue
    0xeff9facc,  // cyan
    0xf0faf8cc,  // teal
    0xf1faf5cc,  // jade
    0xf1faf4cc,  // green
    0xf3faf3cc,  // grass
    0xf6f9f0cc,  // lime
    0xeffaf8cc,  // mint
    0xeef9fdcc,  // sky
};

// AccentColor ids in order.
constexpr std::array<PaletteColor, accent_color_count> accent_palette_colors = {
    PaletteColor::Gray,   PaletteColor::Gold,   PaletteColor::Bronze, PaletteColor::Brown,   PaletteColor::Yellow,
    PaletteColor::Amber,  PaletteColor::Orange, PaletteColor::Tomato, PaletteColor::Red,     PaletteColor::Ruby,
    PaletteColor::Crimson, PaletteColor::Pink,  PaletteColor::Plum,   PaletteColor::Purple,  PaletteColor::Violet,
    PaletteColor::Iris,   PaletteColor::Indigo, PaletteColor::Blue,   PaletteColor::Cyan,    PaletteColor::Teal,
    PaletteColor::Jade,   PaletteColor::Green,  PaletteColor::Grass,  PaletteColor::Lime,    PaletteColor::Mint,
    PaletteColor::Sky,
};

// GrayColor ids in order.
constexpr std::array<PaletteColor, 6> gray_palette_colors = {
    PaletteColor::Gray, PaletteColor::Mauve, PaletteColor::Slate,
    PaletteColor::Sage, PaletteColor::Olive, PaletteColor::Sand,
};

}  // namespace

Color Color::of(PaletteColor source, xsystem::xtheme::ThemeMode mode) {
  const radix_colors::ColorScaleSet& set = radix_colors::shared_color_scales().set(source);
  const color::ColorScale& scale = set.color_scale(mode);
  const color::Hsla step9 = scale.step(9);
  return {
      .scale = scale,
      .alpha_scale = set.color_scale_alpha(mode),
      .indicator = step9,
      .contrast = color::white(),
      .surface = color::Hsla::from(color::rgba_hex(surfaces[static_cast<std::size_t>(source)])),
      .track = step9,
  };
}

PaletteColor palette_color(AccentColor color) {
  const auto id = static_cast<std::size_t>(color);
  if (id >= accent_palette_colors.size()) xlog::fatal("no accent colour has the id " + std::to_string(id));
  return accent_palette_colors[id];
}

PaletteColor palette_color(GrayColor gray) {
  const auto id = static_cast<std::size_t>(gray);
  if (id >= gray_palette_colors.size()) xlog::fatal("no gray colour has the id " + std::to_string(id));
  return gray_palette_colors[id];
}

}  // namespace radix_themes::xtheme
