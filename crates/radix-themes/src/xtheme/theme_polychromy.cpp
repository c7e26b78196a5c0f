/*
 * Holds one colour record for each palette colour in a single mode and answers lookups by palette
 * colour, accent, gray or variant. The records are built once, in the constructor; later lookups
 * go through a table from palette order to record order. Panel colour and shadows are worked out
 * from the stored mode on request.
 */
#include "radix_themes/xtheme/theme_polychromy.h"

#include <array>
#include <cstddef>

#include "radix_themes/xtheme/shadow.h"

namespace radix_themes::xtheme {
namespace {

using radix_colors::PaletteColor;
using radix_colors::palette_color_count;

// The records' order: the colours around the wheel, then the grays in
// GrayColor order, so the theme's gray is record 25 + its id.
constexpr std::array<PaletteColor, palette_color_count> record_order = {
    PaletteColor::Tomato, PaletteColor::Red,   PaletteColor::Ruby,   PaletteColor::Crimson, PaletteColor::Pink,
    PaletteColor::Plum,   PaletteColor::Purple, PaletteColor::Violet, PaletteColor::Iris,   PaletteColor::Indigo,
    PaletteColor::Blue,   PaletteColor::Cyan,  PaletteColor::Teal,   PaletteColor::Jade,    PaletteColor::Green,
    PaletteColor::Grass,  PaletteColor::Bronze, PaletteColor::Gold,  PaletteColor::Brown,   PaletteColor::Orange,
    PaletteColor::Amber,  PaletteColor::Yellow, PaletteColor::Lime,  PaletteColor::Mint,    PaletteColor::Sky,
    PaletteColor::Gray,   PaletteColor::Mauve, PaletteColor::Slate,  PaletteColor::Sage,    PaletteColor::Olive,
    PaletteColor::Sand,
};

// The record index of each palette colour, in palette order.
constexpr std::array<std::size_t, palette_color_count> record_index = [] {
  // Inverts record_order at compile time. Tomato stands first and gets index 0; Gray is the 26th
  // entry and gets 25. A colour left out of record_order would keep the initial 0 and silently
  // read Tomato's record, so each must be listed exactly once.
  std::array<std::size_t, palette_color_count> index{};
  for (std::size_t record = 0; record < record_order.size(); ++record) {
    index[static_cast<std::size_t>(record_order[record])] = record;
  }
  return index;
}();

std::array<Color, palette_color_count> records(xsystem::xtheme::ThemeMode mode) {
  std::array<Color, palette_color_count> colors;
  for (std::size_t record = 0; record < record_order.size(); ++record) {
    colors[record] = Color::of(record_order[record], mode);
  }
  return colors;
}

}  // namespace

ThemePolychromy::ThemePolychromy(xsystem::xtheme::ThemeMode mode, AccentColor accent, AccentColor second,
                                 GrayColor gray)
    : colors_(records(mode)),
      black_alpha_(radix_colors::shared_color_scales().black_alpha),
      white_alpha_(radix_colors::shared_color_scales().white_alpha),
      accent_(accent),
      second_(second),
      gray_(gray),
      mode_(mode) {}

// There is no range check here, so the value must be a real palette colour. The accent and gray
// overloads get theirs from palette_color, which checks the id first.
const Color& ThemePolychromy::record(PaletteColor color) const {
  return colors_[record_index[static_cast<std::size_t>(color)]];
}

const Color& ThemePolychromy::record(AccentColor color) const { return record(palette_color(color)); }

const Color& ThemePolychromy::record(GrayColor gray) const { return record(palette_color(gray)); }

const Color& ThemePolychromy::color_scale(ColorVariant variant) const {
  switch (variant) {
    case ColorVariant::Accent: return record(accent_);
    case ColorVariant::Second: return record(second_);
    // Gray means the theme's own gray, not the palette colour of that name, whereas the four cases
    // below are fixed colours that ignore the theme's choices.
    case ColorVariant::Gray: return muted_color();
    case ColorVariant::Blue: return record(PaletteColor::Blue);
    case ColorVariant::Ruby: return record(PaletteColor::Ruby);
    case ColorVariant::Yellow: return record(PaletteColor::Yellow);
    case ColorVariant::Green: return record(PaletteColor::Green);
  }
  // Reached only by a value that matches no case, such as one cast from an arbitrary integer; it
  // is treated as the accent.
  return record(accent_);
}

color::Hsla ThemePolychromy::color_panel_solid() const {
  // Light panels are plain white, whatever the gray; dark ones take step 2 of the theme's gray and
  // so carry its tint.
  return mode_ == xsystem::xtheme::ThemeMode::Dark ? muted_color().scale.step(2) : color::white();
}

xsystem::xtheme::SixScale<zuda::style::BoxShadows> ThemePolychromy::shadow() const {
  // Built afresh on each call from this object's colours, so there is no stored copy to renew when
  // the theme changes mode.
  return mode_ == xsystem::xtheme::ThemeMode::Dark ? dark_shadow(*this) : light_shadow(*this);
}

}  // namespace radix_themes::xtheme
