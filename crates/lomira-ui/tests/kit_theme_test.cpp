/*
 * Checks which parts of the kit theme come from the radix theme and which depend on the chosen
 * variant. Colours and the light or dark mode follow the radix theme under both variants, while
 * the spacing scale changes with the variant. Changing the mode updates the colour tokens in place
 * and leaves the quillet theme's own mode alone. The last test covers looking up a theme that was
 * never installed in the application.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "color/hsla.h"
#include "lomira_ui/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"

namespace lomira_ui::xtheme {
namespace {

using geometry::px;
using xsystem::xtheme::ThemeMode;

// Expected colours are written as 0xRRGGBB and converted to Hsla, the type of the theme's colour
// tokens.
color::Hsla opaque(std::uint32_t rgb) { return color::Hsla::from(color::rgb_hex(rgb)); }

// As the application builds it.
Theme kit_theme(ThemeVariant variant) {
  // Both themes are built whatever the variant, so a Quillet kit theme still has a radix theme to
  // take its colours from.
  return Theme(variant, radix_themes::xtheme::Theme().set_radius(radix_themes::xtheme::Radius::medium()),
               quillet_ui::xtheme::Theme().set_density(0));
}

TEST(KitTheme, TokensFollowTheRadixThemesMode) {
  Theme theme = kit_theme(ThemeVariant::Radix);
  EXPECT_EQ(theme.theme_variant(), ThemeVariant::Radix);
  EXPECT_EQ(theme.theme_mode(), ThemeMode::Light);
  EXPECT_EQ(theme.content_bg(), opaque(0xfcfcfd));
  EXPECT_EQ(theme.title_bar_bg(), opaque(0xf9f9fb));
  EXPECT_EQ(theme.sidebar_bg(), opaque(0xe8e8ec));
  EXPECT_EQ(theme.border_color(), opaque(0xcdced6));
  EXPECT_EQ(theme.muted_color_scale(), radix_themes::xtheme::Color::slate(ThemeMode::Light));
  EXPECT_EQ(theme.danger_color_scale(), radix_themes::xtheme::Color::ruby(ThemeMode::Light));
  EXPECT_EQ(theme.space_scale()[8], px(64)) << "the radix theme's full scale";
  EXPECT_EQ(theme.font_weight_light().value, 300.0f);
  EXPECT_EQ(theme.font_weight_medium().value, 500.0f);
  EXPECT_EQ(theme.font_weight_semibold().value, 600.0f);

  // The same object is changed, so the tokens below must be worked out from the new mode and not
  // kept from construction.
  theme.set_theme_mode_(ThemeMode::Dark);
  EXPECT_EQ(theme.theme_mode(), ThemeMode::Dark);
  EXPECT_EQ(theme.content_bg(), opaque(0x111113));
  EXPECT_EQ(theme.title_bar_bg(), opaque(0x18191b));
  EXPECT_EQ(theme.sidebar_bg(), opaque(0x272a2d));
  EXPECT_EQ(theme.border_color(), opaque(0x43484e));
  EXPECT_EQ(theme.muted_color_scale(), radix_themes::xtheme::Color::slate(ThemeMode::Dark));
  EXPECT_EQ(theme.danger_color_scale(), radix_themes::xtheme::Color::ruby(ThemeMode::Dark));
  EXPECT_EQ(theme.quillet_theme().mode(), ThemeMode::Light) << "the quillet theme keeps the mode it was built with";
}

TEST(KitTheme, UnderQuilletOnlyTheSpacingChanges) {
  Theme theme = kit_theme(ThemeVariant::Quillet);
  EXPECT_EQ(theme.space_scale()[0], px(3.5f));
  // The same index holds 64 px under Radix.
  EXPECT_EQ(theme.space_scale()[8], px(56));
  EXPECT_EQ(theme.content_bg(), opaque(0xfcfcfd));
  theme.set_theme_mode_(ThemeMode::Dark);
  EXPECT_EQ(theme.theme_mode(), ThemeMode::Dark);
  EXPECT_EQ(theme.border_color(), opaque(0x43484e));
  // Switching to dark changed the border colour above but must leave the spacing as it was.
  EXPECT_EQ(theme.space_scale()[8], px(56));
}

// Globals are looked up by type, and the message must name the missing one. The expected names
// have one more `theme::` level than the spelling used in the code here.
TEST(KitThemeDeathTest, AMissingThemeGlobalStopsNamingIt) {
  zuda::AppManager manager;
  EXPECT_DEATH((void)manager.app().global<Theme>(), "no global of type lomira_ui::xtheme::theme::Theme exists");
  EXPECT_DEATH((void)manager.app().global<radix_themes::xtheme::Theme>(),
               "no global of type radix_themes::xtheme::theme::Theme exists");
  EXPECT_DEATH((void)manager.app().global<quillet_ui::xtheme::Theme>(),
               "no global of type quillet_ui::xtheme::theme::Theme exists");
  // Each death statement runs in a child process, so this manager is still alive and without
  // themes when the kit theme is installed.
  manager.app().set_global(kit_theme(ThemeVariant::Radix));
  EXPECT_EQ(manager.app().global<Theme>().theme_variant(), ThemeVariant::Radix);
}

}  // namespace
}  // namespace lomira_ui::xtheme
