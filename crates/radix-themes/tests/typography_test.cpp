// The radix typography: the size steps, the order in which the typography
// components apply their settings and their own style, the blockquote's
// border and padding at several rem sizes, and the inline code and link
// looks.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>

#include "color/hsla.h"
#include "geometry/rems.h"
#include "radix_themes/typography/inline_typography.h"
#include "radix_themes/typography/text_settings.h"
#include "radix_themes/typography/typography.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace radix_themes::typography {
namespace {

using geometry::px;
using headless::typography::CodeStateTextStyle;
using headless::typography::LinkState;
using xtheme::AccentColor;
using xtheme::ColorVariant;
using xtheme::Theme;
using zuda::style::StyleRefinement;
using zuda::style::TextStyleRefinement;

geometry::AbsoluteLength px_length(float pixels) { return geometry::AbsoluteLength(px(pixels)); }

// The reference points into the theme's polychromy, so it is valid only as long as that theme is.
const xtheme::Color& color_of(const Theme& theme, ColorVariant variant) {
  return theme.theme_polychromy().color_scale(variant);
}

// A window whose app has the radix theme, for rendering components.
struct ThemedWindow {
  // The root is an empty div that reads no theme, which is why the constructor can install the
  // global after the scenario has been built.
  zuda::testing::PointerScenario scenario{[](zuda::window::Window&, zuda::App&) { return zuda::components::div(); }};
  ThemedWindow() {
    scenario.update([](zuda::window::Window&, zuda::App& app) { app.set_global(Theme()); });
  }
  // Nothing is drawn by this call itself: `f` runs inside an update with the window and app, and
  // its result comes back by value, so a component can be rendered by hand and its div inspected
  // afterwards.
  template <typename F>
  auto render(F&& f) {
    return scenario.update([&](zuda::window::Window& window, zuda::App& app) { return f(window, app); });
  }
};

// Sizes index the scales from 0, so step 4 means a 20 px font on a 28 px line. Step 9 is one past
// the nine entries and has to fall back to the last one, 60 on 60.
TEST(TextSettings, SizeStepsSetFontSizeAndLineHeightFromTheScales) {
  const Theme theme;
  const float font[] = {12, 14, 16, 18, 20, 24, 28, 35, 60};
  const float line[] = {16, 20, 24, 26, 28, 30, 36, 40, 60};
  for (std::uint8_t step = 0; step <= 9; ++step) {
    TextSettings settings;
    settings.size = step;
    const StyleRefinement style = render_text_size(StyleRefinement(), settings, theme);
    const std::uint8_t expected = step < 9 ? step : 8;  // past the scale: its last step
    EXPECT_EQ(style.text->font_size, px_length(font[expected])) << int(step);
    EXPECT_EQ(style.text->line_height, geometry::DefiniteLength(px_length(line[expected]))) << int(step);
  }
  EXPECT_EQ(render_text_size(StyleRefinement(), TextSettings{}, theme), StyleRefinement())
      << "a size not set leaves the style alone";
}

TEST(TextSettings, WeightWrapAndColour) {
  const Theme theme;
  TextSettings settings;
  settings.weight = TextWeight::Medium;
  settings.wrap = false;
  settings.color = AccentColor::Tomato;
  // Each function takes the style by value and returns it with its own field added, so the chain
  // also shows that a later step keeps what an earlier one set.
  StyleRefinement style = render_text_wrap(StyleRefinement(), settings);
  style = render_font_weight(std::move(style), settings, theme);
  style = render_text_color(std::move(style), settings, theme);
  EXPECT_EQ(style.text->font_weight, zuda::font::FontWeight{500.0f});
  EXPECT_EQ(style.text->white_space, zuda::style::WhiteSpace::Nowrap);
  EXPECT_EQ(style.text->color, theme.theme_polychromy().record(AccentColor::Tomato).alpha_scale.step(11));
}

// The settings are applied first and the component's own style is laid over them field by field.
// Each half therefore sets one field on the component and checks that another one from the
// settings survives.
TEST(TypographyComponents, TheirOwnStyleWinsOverTheirSettings) {
  ThemedWindow window;
  const color::Hsla own_colour = color::hsla_unit(0.3f, 0.5f, 0.5f, 1.0f);
  TextSettings settings;
  settings.color = AccentColor::Ruby;
  settings.size = 4;
  settings.weight = TextWeight::Bold;

  zuda::components::Div text = window.render([&](zuda::window::Window& w, zuda::App& app) {
    Text component(settings);
    // `emplace` starts a new text refinement with nothing set, so the colour is the only field the
    // component's own style can override; the weight of 700 has to come from the Bold setting.
    component.style().text.emplace().color = own_colour;
    return std::move(component).child("x").render(w, app);
  });
  EXPECT_EQ(text.style().text->color, own_colour);
  EXPECT_EQ(text.style().text->font_weight, zuda::font::FontWeight{700.0f}) << "the settings' other fields stay";

  zuda::components::Div heading = window.render([&](zuda::window::Window& w, zuda::App& app) {
    Heading component(xsystem::xtext::HeadingLevel::H1, settings);
    // Only the font size is overridden. Size 4 would give 20 px on a 28 px line, so the result is
    // 40 px text that still has the 28 px line height.
    component.style().text.emplace().font_size = px_length(40);
    return std::move(component).child("Title").render(w, app);
  });
  EXPECT_EQ(heading.style().text->font_size, px_length(40));
  EXPECT_EQ(heading.style().text->line_height, geometry::DefiniteLength(px_length(28)));
}

// The border is a quarter rem but at least 4 px, and the padding is half a rem held between 12 and
// 24 px. At a rem of 8 the raw values 2 and 4 are raised to 4 and 12; at 64 the border stays at 16
// while the padding drops from 32 to 24.
TEST(Blockquote, BorderAndPaddingFollowTheRemSizeWithinTheSpaceScale) {
  const Theme theme;
  const struct {
    float rem;
    float border;
    float padding;
  } cases[] = {
      {16, 4, 12},   // a quarter rem is space step 1; half a rem is raised to step 3
      {8, 4, 12},    // a quarter rem below step 1 takes step 1
      {40, 10, 20},  // half a rem between steps 3 and 5 stays
      {64, 16, 24},  // half a rem is lowered to step 5
  };
  for (const auto& each : cases) {
    const StyleRefinement style = Blockquote::style_for(TextSettings{}, px(each.rem), theme);
    EXPECT_EQ(style.border_widths.left, px_length(each.border)) << each.rem;
    EXPECT_EQ(style.padding.left, geometry::DefiniteLength(px_length(each.padding))) << each.rem;
    // The quote has its line on the left only, so the right width must stay unset instead of being
    // zero.
    EXPECT_EQ(style.border_widths.right, std::nullopt);
  }
}

TEST(Blockquote, ItsBorderIsTheAccentsA6AndFollowsTheThemeOnTheNextRender) {
  ThemedWindow window;
  const auto border = [&] {
    return window.render([](zuda::window::Window& w, zuda::App& app) {
      // The leading star applies to the whole chain and needs the border colour to be set. The
      // lambda returns by value, so the colour is copied out before the temporary div is
      // destroyed.
      return *std::move(Blockquote()).child("quoted").render(w, app).style().border_color;
    });
  };
  const auto accent_a6 = [&] {
    return window.render([](zuda::window::Window&, zuda::App& app) {
      // The expected colour is read from the app's global theme on each call, not from a local
      // Theme, so it moves with the mode just as the component should.
      return color_of(app.global<Theme>(), ColorVariant::Accent).alpha_scale.step(6);
    });
  };
  EXPECT_EQ(border(), accent_a6());
  // Saved before the mode changes. Without the last comparison against it, the test would also
  // pass if the switch had no effect on either side.
  const color::Hsla light = border();
  window.render([](zuda::window::Window&, zuda::App& app) {
    app.global_mut<Theme>().set_theme_mode_(xsystem::xtheme::ThemeMode::Dark);
    return 0;
  });
  EXPECT_EQ(border(), accent_a6());
  EXPECT_NE(border(), light);
}

// Every variant replaces the family, even variant 3, which leaves the colour it was given. Only
// variants 0 and 1 set a background: the first pairs a9 with the contrast colour, the second a3
// with a11.
TEST(InlineTypography, CodeVariantsSetTheFamilyThenBackgroundAndText) {
  const Theme theme;
  const xtheme::Color& gray = color_of(theme, ColorVariant::Gray);
  const color::Hsla inherited = color::hsla_unit(0.1f, 0.2f, 0.3f, 1.0f);
  const struct {
    std::uint8_t variant;
    std::optional<color::Hsla> background;
    color::Hsla text;
  } cases[] = {
      {0, gray.alpha_scale.step(9), gray.contrast},
      {1, gray.alpha_scale.step(3), gray.alpha_scale.step(11)},
      {2, std::nullopt, gray.alpha_scale.step(11)},
      {3, std::nullopt, inherited},
  };
  for (const auto& each : cases) {
    TextStyleRefinement style;
    // The style starts with a different family and a colour of its own, so the checks can tell a
    // field that was overwritten from one that was left as it came.
    style.font_family = xstd::SharedString::from_static("Serif");
    style.color = inherited;
    CodeStateTextStyle code;
    // The headless state carries the role as a plain byte, so the enum is cast on the way in and
    // its numeric values must agree with what the refinement reads back.
    code.color_variant = static_cast<std::uint8_t>(ColorVariant::Gray);
    style = refine_code_typography(std::move(style), std::move(code).set_code_variant(each.variant), theme);
    EXPECT_EQ(style.font_family, xstd::SharedString::from_static("Lilex")) << int(each.variant);
    EXPECT_EQ(style.background_color, each.background) << int(each.variant);
    EXPECT_EQ(style.color, each.text) << int(each.variant);
  }
}

// The first link names only the Accent role; the second keeps that role and adds a colour id,
// which must win over it.
TEST(InlineTypography, ALinkWithoutAColourTakesTheAccentAndAOnePixelUnderline) {
  const Theme theme;
  const xtheme::Color& accent = color_of(theme, ColorVariant::Accent);
  const TextStyleRefinement style = refine_link_typography(
      TextStyleRefinement(), LinkState::new_().set_color_variant(static_cast<std::uint8_t>(ColorVariant::Accent)),
      theme);
  EXPECT_EQ(style.color, accent.alpha_scale.step(11));
  // This is an ASSERT because the lines below dereference the optional; going on without an
  // underline would be undefined behaviour.
  ASSERT_TRUE(style.underline.has_value());
  EXPECT_EQ(style.underline->thickness, px(1));
  EXPECT_FALSE(style.underline->wavy);
  // The underline is not a single scale step: the accent's a5 is blended with the gray's a6, and
  // the accent is the one `blend` is called on.
  EXPECT_EQ(style.underline->color,
            accent.alpha_scale.step(5).blend(color_of(theme, ColorVariant::Gray).alpha_scale.step(6)));

  LinkState ruby = LinkState::new_().set_color_variant(static_cast<std::uint8_t>(ColorVariant::Accent));
  ruby.color = static_cast<std::uint8_t>(AccentColor::Ruby);
  EXPECT_EQ(refine_link_typography(TextStyleRefinement(), ruby, theme).color,
            theme.theme_polychromy().record(AccentColor::Ruby).alpha_scale.step(11));
}

}  // namespace
}  // namespace radix_themes::typography
