/*
 * Pins the values that a default Theme and the two built-in palettes hand out, so a changed
 * colour, spacing step or token number shows up here. The first test reads them through a whole
 * Theme; the others build a ThemePolychromy directly. Tokens are numbered from 1, while the
 * spacing scale is indexed from 0.
 */
#include <gtest/gtest.h>

#include "color/hsla.h"
#include "quillet_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme_polychromy.h"

namespace quillet_ui::xtheme {
namespace {

using geometry::px;

TEST(QuilletTheme, AFreshThemeAndItsCompactDensity) {
  const Theme theme;
  EXPECT_EQ(theme.mode(), xsystem::xtheme::ThemeMode::Light);
  EXPECT_EQ(theme.theme_polychromy().name(), "Default Light");
  EXPECT_EQ(theme.theme_polychromy().muted(), color::hsl(240, 5, 96));
  EXPECT_EQ(theme.dark_polychromy().name(), "Default Dark");
  EXPECT_EQ(theme.radius(), radix_themes::xtheme::Radius::medium());
  EXPECT_EQ(theme.radius_scale()[5], px(16));
  EXPECT_EQ(theme.density(), 1);
  EXPECT_EQ(theme.space_scale()[0], px(4));

  const Theme compact = Theme().set_density(0);
  // Compact spacing is the normal step times 0.875: 4 gives 3.5 here, and the 56 below is 64 times
  // the same factor.
  EXPECT_EQ(compact.space_scale()[0], px(3.5f));
  EXPECT_EQ(compact.space_scale()[8], px(56));
  EXPECT_EQ(Theme().set_density(2).space_scale()[0], px(4)) << "any density but 0 is normal";
}

TEST(QuilletTheme, DerivedTokens) {
  const ThemePolychromy light = ThemePolychromy::default_light_theme();
  const ThemePolychromy dark = ThemePolychromy::default_dark_theme();
  EXPECT_EQ(light.family(), "Lomira");
  EXPECT_EQ(dark.family(), "Lomira");

  EXPECT_FLOAT_EQ(light.token(14).a, 0.7f);
  EXPECT_FLOAT_EQ(light.token(14).l, 0.959f);
  EXPECT_FLOAT_EQ(light.token(24).a, 0.25f);
  EXPECT_FLOAT_EQ(dark.token(24).a, 0.1f);
  EXPECT_FLOAT_EQ(dark.token(53).a, 0.1f);
  for (const ThemePolychromy& palette : {light, dark}) {
    EXPECT_EQ(palette.token(56), color::transparent_black()) << palette.name();
    EXPECT_EQ(palette.token(26), color::hsl(221, 83, 53)) << palette.name();
    EXPECT_EQ(palette.link_foreground(), palette.token(26));
    // Both lightnesses fit token 26, whose own is 0.53: 0.53 * 0.8 = 0.424 is a fifth darker, and
    // 0.53 + 0.2 * 0.47 = 0.624 goes a fifth of the way to white.
    EXPECT_FLOAT_EQ(palette.token(27).l, 0.424f) << palette.name();
    EXPECT_FLOAT_EQ(palette.token(28).l, 0.624f) << palette.name();
    EXPECT_EQ(palette.token(28).h, palette.token(26).h);
  }
  EXPECT_EQ(dark.popover(), color::hsl(0, 0, 10));
  EXPECT_EQ(light.subtle_button_foreground(), color::hsl(240, 59, 10));
  EXPECT_EQ(dark.button_active(), color::hsl(223, 0, 80));
  EXPECT_EQ(light.muted_foreground(), color::hsl(240, 3.8f, 46.1f));
}

TEST(QuilletTheme, ACloneIsEqualAndOwnsItsTexts) {
  const ThemePolychromy original = ThemePolychromy::default_dark_theme();
  const ThemePolychromy clone = original;
  EXPECT_EQ(clone, original);
  // Equal text at different addresses shows that the copy has its own buffer; a shared one would
  // pass the equality check above but fail here.
  EXPECT_NE(clone.name().data(), original.name().data());
  EXPECT_NE(clone.family()->data(), original.family()->data());
  EXPECT_NE(clone, ThemePolychromy::default_light_theme());
}

TEST(QuilletThemeDeathTest, TokensCountFromOneToSeventyOne) {
  const ThemePolychromy light = ThemePolychromy::default_light_theme();
  // The nearest numbers outside the range must end the process, so EXPECT_DEATH makes the call in
  // a child process and matches its stderr.
  EXPECT_DEATH((void)light.token(0), "a palette has tokens 1 to 71, not 0");
  EXPECT_DEATH((void)light.token(72), "a palette has tokens 1 to 71, not 72");
}

}  // namespace
}  // namespace quillet_ui::xtheme
