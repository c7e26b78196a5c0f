/*
 * Checks how a radix theme turns a mode and three colour choices (accent, second and gray) into
 * colour records. A Theme holds a ThemePolychromy; roles are resolved through it, either directly
 * or with render_color, which also takes a component's own colour. Both yield references into the
 * polychromy, so a polychromy has to outlive the records taken from it. The remaining tests pin
 * the fields of the records in both modes and the fatal stop on ids outside the palette.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "color/hsla.h"
#include "radix_themes/xtheme/color.h"
#include "radix_themes/xtheme/theme.h"
#include "radix_themes/xtheme/theme_polychromy.h"
#include "radix_themes/xtheme/xrender_color.h"

namespace radix_themes::xtheme {
namespace {

using color::Hsla;
using xsystem::xtheme::ThemeMode;

// The alpha is the lowest byte: 0x3e63ddff is red 0x3e, green 0x63, blue 0xdd and fully opaque.
Hsla hex_color(std::uint32_t rgba) { return Hsla::from(color::rgba_hex(rgba)); }

TEST(RadixThemeColors, TheDefaultThemesChoices) {
  const Theme theme;
  const ThemePolychromy& light = theme.theme_polychromy();
  EXPECT_EQ(light.mode(), ThemeMode::Light);
  EXPECT_EQ(light.color_scale(ColorVariant::Accent).scale.step(9), hex_color(0x3e63ddff));
  EXPECT_EQ(light.color_scale(ColorVariant::Accent), Color::indigo(ThemeMode::Light));
  EXPECT_EQ(light.color_scale(ColorVariant::Second), Color::cyan(ThemeMode::Light));
  EXPECT_EQ(light.muted_color(), Color::slate(ThemeMode::Light));
  EXPECT_EQ(light.color_panel_solid(), color::white());

  Theme dark;
  // Changing the mode must keep the three choices and replace the records behind them. The last
  // check compares with a polychromy built for dark mode from scratch, so a value left over from
  // light mode would fail it.
  dark.set_theme_mode_(ThemeMode::Dark);
  const ThemePolychromy& polychromy = dark.theme_polychromy();
  EXPECT_EQ(polychromy.accent(), AccentColor::Indigo);
  EXPECT_EQ(polychromy.second(), AccentColor::Cyan);
  EXPECT_EQ(polychromy.gray(), GrayColor::Slate);
  EXPECT_EQ(polychromy.muted_color(), Color::slate(ThemeMode::Dark));
  EXPECT_EQ(polychromy.color_panel_solid(), hex_color(0x18191bff)) << "slate dark step 2";
  EXPECT_EQ(polychromy, ThemePolychromy(ThemeMode::Dark, AccentColor::Indigo, AccentColor::Cyan, GrayColor::Slate));
}

// A component's colour replaces the theme's choice for the Accent and Second roles only. Tomato
// with Accent gives tomato, while Tomato with Gray still gives slate and Tomato with Ruby gives
// ruby, because those variants name their record themselves.
TEST(RadixThemeColors, RenderColorTakesTheComponentsColourOnlyForAccentAndSecond) {
  const ThemePolychromy polychromy(ThemeMode::Light, AccentColor::Indigo, AccentColor::Cyan, GrayColor::Slate);
  const ThemeMode light = ThemeMode::Light;
  struct Case {
    std::optional<AccentColor> color;
    ColorVariant variant;
    Color expected;
  };
  const Case cases[] = {
      {std::nullopt, ColorVariant::Accent, Color::indigo(light)},
      {std::nullopt, ColorVariant::Second, Color::cyan(light)},
      {AccentColor::Tomato, ColorVariant::Accent, Color::tomato(light)},
      {AccentColor::Tomato, ColorVariant::Second, Color::tomato(light)},
      {AccentColor::Tomato, ColorVariant::Gray, Color::slate(light)},
      {AccentColor::Tomato, ColorVariant::Ruby, Color::ruby(light)},
      {AccentColor::Tomato, ColorVariant::Blue, Color::blue(light)},
      {std::nullopt, ColorVariant::Yellow, Color::yellow(light)},
      {AccentColor::Sky, ColorVariant::Green, Color::green(light)},
      {AccentColor::Gray, ColorVariant::Accent, Color::gray(light)},  // the palette's gray, not slate
      {AccentColor::Sky, ColorVariant::Second, Color::sky(light)},
      {AccentColor::Gold, ColorVariant::Accent, Color::gold(light)},
  };
  for (const Case& c : cases) {
    const Color& rendered = render_color(c.color, c.variant, polychromy);
    EXPECT_EQ(rendered, c.expected) << "colour " << (c.color ? static_cast<int>(*c.color) : -1) << ", variant "
                                    << static_cast<int>(c.variant);
    // Two calls must return the same address. A result built anew on each call could be equal in
    // value and still fail here.
    EXPECT_EQ(&rendered, &render_color(c.color, c.variant, polychromy)) << "a reference into the polychromy";
  }
  for (GrayColor gray : {GrayColor::Gray, GrayColor::Mauve, GrayColor::Slate, GrayColor::Sage, GrayColor::Olive,
                         GrayColor::Sand}) {
    const ThemePolychromy grayed(ThemeMode::Light, AccentColor::Indigo, AccentColor::Cyan, gray);
    // The addresses are compared, so the muted colour must be the palette's own element. Gray ids
    // run from 0 to 5, which puts them at indexes 25 to 30.
    EXPECT_EQ(&grayed.muted_color(), &grayed.colors()[25 + static_cast<int>(gray)]) << "the grays come last";
  }
}

TEST(RadixThemeColors, RoleColoursOfEveryRecord) {
  const ThemePolychromy light(ThemeMode::Light, AccentColor::Indigo, AccentColor::Cyan, GrayColor::Slate);
  const ThemePolychromy dark(ThemeMode::Dark, AccentColor::Indigo, AccentColor::Cyan, GrayColor::Slate);
  for (std::size_t i = 0; i < light.colors().size(); ++i) {
    // The braces copy both records, which is fine here because only their values are compared.
    for (const Color& record : {light.colors()[i], dark.colors()[i]}) {
      EXPECT_EQ(record.contrast, color::white()) << i;
      EXPECT_EQ(record.indicator, record.scale.step(9)) << i;
      EXPECT_EQ(record.track, record.scale.step(9)) << i;
    }
    // The surface does not depend on the mode although the scale does, so one expected value per
    // colour is enough in the table below, whichever mode its record uses.
    EXPECT_EQ(light.colors()[i].surface, dark.colors()[i].surface) << i;
    EXPECT_NE(light.colors()[i].scale, dark.colors()[i].scale) << i;
  }
  struct Surface {
    Color record;
    std::uint32_t rgba;
  };
  // All of these share the alpha 0xcc, which is 204 / 255 = 0.8.
  const Surface surfaces[] = {
      {Color::slate(ThemeMode::Dark), 0xffffffcc},  {Color::gold(ThemeMode::Light), 0xf9f8efcc},
      {Color::tomato(ThemeMode::Light), 0xfff6f5cc}, {Color::indigo(ThemeMode::Dark), 0xf5f8ffcc},
      {Color::orange(ThemeMode::Light), 0xfff5e9cc}, {Color::sky(ThemeMode::Light), 0xeef9fdcc},
  };
  for (const Surface& s : surfaces) EXPECT_EQ(s.record.surface, hex_color(s.rgba));
  EXPECT_EQ(light.black_alpha().step(11), hex_color(0x000000e6));
  EXPECT_EQ(light.white_alpha().step(1), hex_color(0xffffff0d));
}

// EXPECT_DEATH runs each call in a child process and matches the message against its stderr. 26
// and 6 are the first ids past the end of their palettes, so they pin the exact bound.
TEST(RadixThemeColorsDeathTest, AnUnknownColourIdStops) {
  EXPECT_DEATH((void)palette_color(static_cast<AccentColor>(26)), "no accent colour has the id 26");
  EXPECT_DEATH((void)palette_color(static_cast<GrayColor>(6)), "no gray colour has the id 6");
}

}  // namespace
}  // namespace radix_themes::xtheme
