// The radix button: its seven slots by variant and state, the colour
// choice, sizing and corners, the link decoration, and the element's
// failures.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "color/hsla.h"
#include "geometry/length.h"
#include "headless/button/button_state.h"
#include "radix_themes/components/button/button.h"
#include "radix_themes/components/button/xstyle.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace radix_themes::components::button {
namespace {

using color::Hsla;
using geometry::px;
using headless::button::ButtonState;
using headless::button::ButtonVariant;
using xtheme::Theme;
using zuda::style::BoxShadow;
using zuda::style::BoxShadows;
using zuda::style::CursorStyle;

geometry::AbsoluteLength px_length(float pixels) { return geometry::AbsoluteLength(px(pixels)); }

// The muted record is what these tests expect wherever a state names no colour, so a change of the
// default colour role shows up in most of the expectations below.
const xtheme::Color& gray(const Theme& theme) { return theme.theme_polychromy().muted_color(); }
const xtheme::Color& record(const Theme& theme, xtheme::AccentColor color) {
  return theme.theme_polychromy().record(color);
}

ButtonState state_of(ButtonVariant variant) {
  ButtonState state;
  state.button_variant = variant;
  return state;
}

// Counts by colour alone, whatever the offset, blur or inset. A style without a shadow list counts
// as zero, so a check for zero proves something only after the list itself has been asserted.
std::size_t shadows_in(const zuda::style::StyleRefinement& style, Hsla colour) {
  std::size_t count = 0;
  for (const BoxShadow& shadow : style.box_shadow.value_or(BoxShadows{})) count += shadow.color == colour ? 1 : 0;
  return count;
}

// The state is left at its defaults and the theme at its own, so this pins what a caller gets who
// sets nothing. The same face, step 9 of the alpha scale, is what the filled variant keeps when
// disabled further down.
TEST(RadixButton, TheDefaultIsAGrayFilledSixteenPixelLabelThatDoesNotWrap) {
  const Theme theme;
  const ButtonStyles styles = button_styles(ButtonState{}, theme);
  EXPECT_EQ(styles.base.background, zuda::style::Background(gray(theme).alpha_scale.step(9)));
  EXPECT_EQ(styles.base.text->color, gray(theme).contrast);
  EXPECT_EQ(styles.base.text->font_size, px_length(16));
  EXPECT_EQ(styles.base.text->white_space, zuda::style::WhiteSpace::Nowrap);
  EXPECT_EQ(styles.base.corner_radii.top_left, px_length(4)) << "the theme's medium radius";
  EXPECT_EQ(styles.focused.outline_color, gray(theme).alpha_scale.step(8));
}

TEST(RadixButton, RaisedShadowsAtRestPressedAndDisabled) {
  const Theme theme;
  // Not const, because the same state is disabled and styled a second time below.
  ButtonState raised = state_of(ButtonVariant::Raised);
  const ButtonStyles styles = button_styles(raised, theme);
  ASSERT_TRUE(styles.base.box_shadow);
  EXPECT_EQ(styles.base.box_shadow->size(), 5u);
  ASSERT_TRUE(styles.active.box_shadow);
  // Seven, not twelve: the pressed list stands in for the resting one and is not appended to it,
  // so it has to name each shadow the pressed look needs.
  EXPECT_EQ(styles.active.box_shadow->size(), 7u) << "pressing replaces the five";
  for (const BoxShadow& shadow : *styles.active.box_shadow) EXPECT_TRUE(shadow.inset);

  raised.disabled = true;
  const ButtonStyles disabled = button_styles(raised, theme);
  // The background is unset here, not set to a transparent colour. The bare variant differs: its
  // disabled look sets transparent white.
  EXPECT_FALSE(disabled.base.background) << "no face while disabled";
  ASSERT_TRUE(disabled.base.box_shadow);
  EXPECT_EQ(disabled.base.box_shadow->size(), 4u);
  // The count would also be zero without a shadow list, which is why the list and its four entries
  // are checked first. While enabled, the ring is there once, as the ruby test below shows.
  EXPECT_EQ(shadows_in(disabled.base, gray(theme).alpha_scale.step(9)), 0u) << "the button colour's ring goes";

  // Solid and soft keep their face while disabled.
  for (const auto& [variant, step] : {std::pair(ButtonVariant::Filled, 9), std::pair(ButtonVariant::Tinted, 3)}) {
    // A fresh state for each variant keeps the disabled flag of one pass from leaking into the
    // next.
    ButtonState state = state_of(variant);
    state.disabled = true;
    // The disabled face is read from the base refinement, since the flag was set before the styles
    // were built. Filled stays on step 9 and tinted on step 3.
    EXPECT_EQ(button_styles(state, theme).base.background,
              zuda::style::Background(gray(theme).alpha_scale.step(static_cast<std::size_t>(step))));
  }
}

TEST(RadixButton, AChosenColourPaintsTheButtonStepsButNotTheGrayAndWhiteOnes) {
  const Theme theme;
  ButtonState ruby = state_of(ButtonVariant::Raised);
  // The state keeps the colour and its role as plain bytes, hence the casts from the theme's
  // enums.
  ruby.color = static_cast<std::uint8_t>(xtheme::AccentColor::Ruby);
  ruby.color_variant = static_cast<std::uint8_t>(xtheme::ColorVariant::Accent);
  const ButtonStyles styles = button_styles(ruby, theme);
  EXPECT_EQ(styles.base.background, zuda::style::Background(record(theme, xtheme::AccentColor::Ruby).alpha_scale.step(9)));
  // The counts separate what follows the chosen colour from what does not: one shadow turns ruby,
  // one stays on gray step 4 and two stay on white step 9. A skin that took the gray one from the
  // button's colour would fail the second count.
  EXPECT_EQ(shadows_in(styles.base, record(theme, xtheme::AccentColor::Ruby).alpha_scale.step(9)), 1u);
  EXPECT_EQ(shadows_in(styles.base, gray(theme).alpha_scale.step(4)), 1u);
  EXPECT_EQ(shadows_in(styles.base, theme.theme_polychromy().white_alpha().step(9)), 2u);
}

TEST(RadixButton, DisabledBareIsTransparentWithTheNotAllowedCursor) {
  const Theme theme;
  ButtonState bare = state_of(ButtonVariant::Bare);
  const ButtonStyles styles = button_styles(bare, theme);
  // The state was not disabled: the disabled refinement is built beside the base one, so it can be
  // read from an enabled button's styles.
  EXPECT_EQ(styles.disabled.background, zuda::style::Background(color::transparent_white()));
  EXPECT_EQ(styles.disabled.mouse_cursor, CursorStyle::OperationNotAllowed);
  EXPECT_EQ(styles.disabled.text->color, gray(theme).alpha_scale.step(8));
  // Here the role byte itself names ruby and the colour field is left alone. That is enough to
  // move the disabled text from gray step 8 to ruby step 8.
  bare.color_variant = static_cast<std::uint8_t>(xtheme::ColorVariant::Ruby);
  EXPECT_EQ(button_styles(bare, theme).disabled.text->color, record(theme, xtheme::AccentColor::Ruby).alpha_scale.step(8));
}

TEST(RadixButton, SizingAndCorners) {
  const Theme theme;
  ButtonState compact;
  // The theme stays on its full scale; the button's own setting is what shrinks it. At 0.825 the
  // height goes from 32 to 26.4 px, the side padding from 12 to 9.9 and the gap from 8 to 6.6.
  compact.scaling = false;
  // Starting from an empty refinement leaves just what the geometry step itself writes.
  const zuda::style::StyleRefinement geometry = ButtonSkin{}.refine_button_geometry({}, compact, theme);
  EXPECT_EQ(geometry.size.height, geometry::Length(px(32 * 0.825f)));
  EXPECT_EQ(geometry.padding.left, geometry::DefiniteLength(px_length(12 * 0.825f)));
  EXPECT_EQ(geometry.gap.width, geometry::DefiniteLength(px_length(8 * 0.825f)));

  ButtonState round;
  // A full radius is stored as the largest float, not as half of the button's height, so it does
  // not depend on the size step.
  round.radius = xtheme::Radius::full();
  EXPECT_EQ(ButtonSkin{}.refine_button_geometry({}, round, theme).corner_radii.top_left,
            px_length(std::numeric_limits<float>::max()));
}

TEST(RadixButton, LinkVariantsAndValuesPastTheTable) {
  const Theme theme;
  const ButtonStyles underline = button_styles(state_of(ButtonVariant::LinkUnderline), theme);
  // Links have no face, so the background stays unset, and the underline is part of the text
  // refinement. The plain link has a text refinement too, but no underline in it.
  EXPECT_FALSE(underline.base.background);
  ASSERT_TRUE(underline.base.text->underline);
  EXPECT_EQ(underline.base.text->underline->thickness, px(1));
  EXPECT_FALSE(button_styles(state_of(ButtonVariant::LinkPlain), theme).base.text->underline);
  EXPECT_EQ(underline.base.text->color, gray(theme).alpha_scale.step(11));

  // A variant byte of 9 or more is styled as the text variants are.
  const ButtonStyles nine = button_styles(state_of(static_cast<ButtonVariant>(9)), theme);
  // The pointer link serves as the reference for the text variants: the whole base refinement has
  // to match, not just a colour. It is used again below for its hover look.
  const ButtonStyles plain = button_styles(state_of(ButtonVariant::LinkPointer), theme);
  EXPECT_EQ(nine.base, plain.base);

  const ButtonStyles pointer = plain;
  EXPECT_EQ(pointer.hovered.mouse_cursor, CursorStyle::PointingHand);
  EXPECT_EQ(pointer.hovered.text->color, gray(theme).alpha_scale.step(12));
  // The number picks the kind of link decoration. For 2 the hover refinement comes back untouched,
  // and for 0 no cursor is set, so the pointing hand above belongs to the pointer link and is not
  // shared by these two.
  EXPECT_EQ(refine_hovered_link_decoration({}, 2), zuda::style::StyleRefinement());
  EXPECT_EQ(refine_hovered_link_decoration({}, 0).mouse_cursor, std::nullopt);
}

TEST(RadixButton, FormLabel) {
  const Theme theme;
  // The label style depends on the theme alone. Its 8 px of bottom padding is the gap to the field
  // below, and its text uses the solid scale's step 12, where the button's own texts use the alpha
  // scale.
  const zuda::style::StyleRefinement label = form_label_style(theme);
  EXPECT_EQ(label.padding.bottom, geometry::DefiniteLength(px_length(8)));
  EXPECT_EQ(label.text->font_size, px_length(16));
  EXPECT_EQ(label.text->font_weight, zuda::font::FontWeight{500.0f});
  EXPECT_EQ(label.text->color, gray(theme).scale.step(12));
}

// Draws `make()`'s button, with or without the radix theme.
void draw(bool with_theme, std::function<Button()> make) {
  // Constructing the scenario is enough to draw the button; nothing else is called on it. The
  // death tests rely on this, since the failure has to happen inside this statement.
  zuda::testing::PointerScenario scenario(
      std::make_shared<zuda::testing::TestPlatform>(),
      [make](zuda::window::Window&, zuda::App&) { return zuda::testing::sized_box(200, 100).child(make()); },
      zuda::testing::ScenarioRoot::View, [with_theme](zuda::App& app) {
        // The setup callback is the one place where the theme global is installed. Leaving it out
        // is how the missing theme is tested.
        if (with_theme) app.set_global(Theme());
      });
}

TEST(RadixButtonDeathTest, TheElementsFailures) {
  // Building the button needs no theme; its drawing looks the global up and ends the process when
  // there is none. The expected text is a pattern matched against the dying process's error
  // output.
  EXPECT_DEATH(draw(false, [] { return button_stateful("x"); }),
               "no global of type radix_themes::xtheme::theme::Theme exists");
  EXPECT_DEATH(
      {
        zuda::testing::PointerScenario scenario(
            std::make_shared<zuda::testing::TestPlatform>(),
            [](zuda::window::Window& window, zuda::App& app) {
              // The button is rendered by hand inside the view's builder because a window and an
              // app are at hand there. The first render takes the button's state out, so the
              // second finds nothing to take.
              Button button = button_stateful("twice");
              (void)button.render(window, app);
              (void)button.render(window, app);
              // Gives the lambda its return value; the second render ends the process before this
              // is reached.
              return zuda::testing::sized_box(1, 1);
            },
            zuda::testing::ScenarioRoot::View, [](zuda::App& app) { app.set_global(Theme()); });
      },
      "take, backtrace=");
  EXPECT_DEATH(
      {
        zuda::testing::PointerScenario scenario(
            std::make_shared<zuda::testing::TestPlatform>(),
            [](zuda::window::Window& window, zuda::App& app) {
              // Same setup, but with a setter after the render. Setters write through the state
              // that the render has taken, so the message names a mutable access instead of a
              // take.
              Button button = button_stateful("late");
              (void)button.render(window, app);
              (void)std::move(button).set_style({});
              // Needed for the return type alone, as in the case above.
              return zuda::testing::sized_box(1, 1);
            },
            zuda::testing::ScenarioRoot::View, [](zuda::App& app) { app.set_global(Theme()); });
      },
      "deref mut, backtrace=");
}

}  // namespace
}  // namespace radix_themes::components::button
