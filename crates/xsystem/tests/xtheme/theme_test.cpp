/*
 * Pins the theme modes and the design scales. A window appearance maps to a system mode, which
 * maps to the light or dark theme mode, and the JSON form of the app's mode is checked separately
 * in both directions. The scales are compared as plain floats with exact equality, so a change in
 * rounding fails as surely as a changed base value.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/core.h>

#include "xstd/json/codec.h"
#include "xsystem/xtheme/design_scales.h"
#include "xsystem/xtheme/theme_mode.h"
#include "xsystem/xtheme/theme_mode_json.h"

namespace xsystem::xtheme {
namespace {

using geometry::Pixels;
using geometry::px;
using zuda::windowing::WindowAppearance;

template <std::size_t N>
std::array<float, N> floats(const std::array<Pixels, N>& scale) {
  std::array<float, N> values{};
  for (std::size_t i = 0; i < N; ++i) values[i] = static_cast<float>(scale[i]);
  return values;
}

TEST(ThemeMode, ModesMapAndPrint) {
  EXPECT_THAT(app_theme_modes(), testing::ElementsAre(AppThemeMode::Light, AppThemeMode::Dark, AppThemeMode::System));
  EXPECT_EQ(fmt::format("{} {} {}", AppThemeMode::Light, AppThemeMode::Dark, AppThemeMode::System),
            "Light Dark System");
  EXPECT_EQ(fmt::format("{} {}", ThemeMode::Light, ThemeMode::Dark), "Light Dark");

  // The vibrant appearances collapse onto their plain counterparts.
  EXPECT_EQ(system_theme_mode(WindowAppearance::Light), SystemThemeMode::Light);
  EXPECT_EQ(system_theme_mode(WindowAppearance::VibrantLight), SystemThemeMode::Light);
  EXPECT_EQ(system_theme_mode(WindowAppearance::Dark), SystemThemeMode::Dark);
  EXPECT_EQ(system_theme_mode(WindowAppearance::VibrantDark), SystemThemeMode::Dark);
  EXPECT_EQ(theme_mode(SystemThemeMode::Dark), ThemeMode::Dark);
  EXPECT_TRUE(is_dark_mode(theme_mode(SystemThemeMode::Dark)));
  EXPECT_FALSE(is_dark_mode(theme_mode(SystemThemeMode::Light)));
}

TEST(ThemeMode, AppThemeModeJsonTakesOnlyTheUpperCaseNames) {
  using xstd::json::from_str;
  EXPECT_EQ(from_str<AppThemeMode>(R"("LIGHT")"), AppThemeMode::Light);
  EXPECT_EQ(from_str<AppThemeMode>(R"("DARK")"), AppThemeMode::Dark);
  // A variant may also be an object with its name as the only key, but the value must then be
  // null; a 1 there is an error below. Writing uses the plain string.
  EXPECT_EQ(from_str<AppThemeMode>(R"({"SYSTEM":null})"), AppThemeMode::System);
  EXPECT_EQ(xstd::json::to_string(AppThemeMode::System), R"("SYSTEM")");
  EXPECT_EQ(xstd::json::to_string(AppThemeMode::Light), R"("LIGHT")");

  const auto error = [](std::string_view text) { return from_str<AppThemeMode>(text).error().to_string(); };
  // Names are case-sensitive. Column 6 is the closing quote, the sixth character of the input.
  EXPECT_EQ(error(R"("Dark")"), "unknown variant `Dark`, expected one of `LIGHT`, `DARK`, `SYSTEM` at line 1 column 6");
  EXPECT_THAT(error("1"), testing::StartsWith("invalid type: integer `1`, expected variant identifier"));
  EXPECT_THAT(error("null"), testing::StartsWith("invalid type: null, expected variant identifier"));
  EXPECT_THAT(error(R"({"DARK":1})"), testing::StartsWith("invalid type: integer `1`, expected unit variant"));
}

TEST(DesignScales, BaseValuesTimesTheFactor) {
  EXPECT_THAT(floats(font_size_scale(1.0f)), testing::ElementsAre(12, 14, 16, 18, 20, 24, 28, 35, 60));
  EXPECT_THAT(floats(line_height_scale(1.0f)), testing::ElementsAre(16, 20, 24, 26, 28, 30, 36, 40, 60));
  EXPECT_THAT(floats(space_scale(1.0f)), testing::ElementsAre(4, 8, 12, 16, 24, 32, 40, 48, 64));
  EXPECT_THAT(floats(radius_scale(1.0f)), testing::ElementsAre(3, 4, 6, 8, 12, 16));
  // 0.875 is exact in binary, so these products are too: 12 * 0.875 = 10.5.
  EXPECT_THAT(floats(space_scale(0.875f)), testing::ElementsAre(3.5, 7, 10.5, 14, 21, 28, 35, 42, 56));

  // 0.825 is the float 0.824999988: every entry is that float times the base.
  const float factor = 0.825f;
  EXPECT_EQ(static_cast<double>(factor), 0.824999988079071044921875);
  EXPECT_THAT(floats(space_scale(factor)),
              testing::ElementsAre(4 * factor, 8 * factor, 12 * factor, 16 * factor, 24 * factor, 32 * factor,
                                   40 * factor, 48 * factor, 64 * factor));
  // Multiplying by 4 changes only the exponent, so no further rounding occurs: 4 * 0.824999988 is
  // 3.29999995 to nine digits.
  EXPECT_EQ(static_cast<float>(space_scale(factor)[0]), 3.29999995f);
}

}  // namespace
}  // namespace xsystem::xtheme
