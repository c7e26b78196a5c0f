// The radix checkbox: size and corners, the variants unchecked and checked,
// high contrast, the disabled box, and a box drawn in a window, whose value
// lives in its check entity.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "geometry/length.h"
#include "headless/checkbox/checkbox.h"
#include "radix_themes/components/checkbox/checkbox.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/scene/scene.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"

namespace radix_themes::components::checkbox {
namespace {

using geometry::px;
using xtheme::AccentColor;
using xtheme::Theme;

// Returns a reference into the given theme, so the theme must outlive the result. The tests keep
// theirs in a local for that reason.
const xtheme::Color& record(const Theme& theme, AccentColor color) { return theme.theme_polychromy().record(color); }

TEST(RadixCheckbox, TheDefaultIsASixteenPixelIndigoTint) {
  const Theme theme;
  const CheckboxState state{};
  const CheckboxSkin skin;
  // The geometry result is fed into the colour step, so the checks on width and corners also show
  // that the second step keeps what the first one wrote.
  const StyleRefinement box = skin.refine_checkbox_polychromy(skin.refine_checkbox_geometry({}, state, theme), state, theme);
  EXPECT_EQ(box.size.width, geometry::Length(px(16)));
  EXPECT_EQ(box.corner_radii.top_left, geometry::AbsoluteLength(px(3)));
  const auto& indigo = record(theme, AccentColor::Indigo);
  EXPECT_EQ(box.background, zuda::style::Background(indigo.alpha_scale.step(5)));
  // In the default variant the checked and unchecked faces are the same tint, step 5. What tells
  // them apart is the mark, drawn at step 11.
  EXPECT_EQ(skin.refine_checkbox_checked_polychromy({}, state, theme).background,
            zuda::style::Background(indigo.alpha_scale.step(5)));
  EXPECT_EQ(render_check(state, theme).style().text->color, indigo.alpha_scale.step(11));
}

TEST(RadixCheckbox, RingedTomatoUncheckedCheckedAndHighContrast) {
  const Theme theme;
  CheckboxState state;
  // The variant is a plain byte; the checks below show 2 to be the ringed one, with a surface face
  // and one outer shadow.
  state.variant = 2;
  state.color = static_cast<std::uint8_t>(AccentColor::Tomato);
  const CheckboxSkin skin;
  const auto& tomato = record(theme, AccentColor::Tomato);
  const StyleRefinement box = skin.refine_checkbox_polychromy({}, state, theme);
  EXPECT_EQ(box.background, zuda::style::Background(tomato.surface));
  // Asserted, not just expected, because the next lines read the front of the list.
  ASSERT_EQ(box.box_shadow->size(), 1u);
  EXPECT_FALSE(box.box_shadow->front().inset);
  // The ring stays gray although the box is tomato: the chosen colour reaches the face and not the
  // ring.
  EXPECT_EQ(box.box_shadow->front().color, theme.theme_polychromy().muted_color().alpha_scale.step(7));

  const StyleRefinement checked = skin.refine_checkbox_checked_polychromy({}, state, theme);
  EXPECT_EQ(checked.background, zuda::style::Background(tomato.scale.step(9)));
  // This compares with an empty list that is set. An unset list would not be equal to it, and
  // would say nothing about the ring that the unchecked style put there.
  EXPECT_EQ(checked.box_shadow, zuda::style::BoxShadows{}) << "the ring goes";
  EXPECT_EQ(render_check(state, theme).style().text->color, tomato.contrast);
  // The same state is reused, so high contrast is the single difference: the checked face moves
  // from step 9 to step 12.
  state.high_contrast = true;
  EXPECT_EQ(skin.refine_checkbox_checked_polychromy({}, state, theme).background,
            zuda::style::Background(tomato.scale.step(12)));
}

TEST(RadixCheckbox, ADisabledMarkIsGray) {
  const Theme theme;
  CheckboxState state;
  state.disabled = true;
  // An enabled mark of this default state would be indigo step 11; disabling replaces both the hue
  // and the step.
  EXPECT_EQ(render_check(state, theme).style().text->color,
            theme.theme_polychromy().muted_color().alpha_scale.step(8));
}

// The checkbox is rebuilt unchecked in every frame: what it shows comes
// from the check entity of its id, which clicks change.
TEST(RadixCheckbox, DrawnInAWindowItShowsTheValueOfItsCheckEntity) {
  zuda::testing::PointerScenario scenario(
      std::make_shared<zuda::testing::TestPlatform>(),
      [](zuda::window::Window&, zuda::App&) {
        // The id is what ties the box to its value. A new box with the same id finds the same
        // check entity in each frame.
        Checkbox box = checkbox_stateful(7);
        box.state_mut().variant = 2;
        return zuda::testing::sized_box(200, 100).child(std::move(box));
      },
      zuda::testing::ScenarioRoot::View, [](zuda::App& app) { app.set_global(Theme()); });
  // A second default theme, equal to the one installed in the app, so the expected colours can be
  // worked out without access to the app.
  const Theme theme;
  const auto& indigo = record(theme, AccentColor::Indigo);
  // Searches the last rendered frame for a quad with this fill. It tells that the colour was drawn
  // somewhere in the window, not where.
  const auto painted = [&scenario](color::Hsla fill) {
    return scenario.update([fill](zuda::window::Window& window, zuda::App&) {
      return std::ranges::any_of(window.rendered_frame().scene.quads(),
                                 [fill](const zuda::scene::Quad& quad) { return quad.fill.color == fill; });
    });
  };
  // The lookup by id may find nothing, so it is asserted before the width is read.
  const auto bounds = scenario.element_bounds({7});
  ASSERT_TRUE(bounds);
  EXPECT_EQ(bounds->size.width, px(16));
  EXPECT_TRUE(painted(indigo.surface));
  // Both colours are checked in each state, so a box that painted the two faces at once would
  // fail.
  EXPECT_FALSE(painted(indigo.indicator));

  // The checks after each click read the new frame without asking for a redraw here, so the click
  // has to bring one about itself.
  scenario.click_element({7});
  EXPECT_TRUE(painted(indigo.indicator)) << "checked";
  EXPECT_FALSE(painted(indigo.surface));
  scenario.click_element({7});
  EXPECT_TRUE(painted(indigo.surface)) << "unchecked again";
}

}  // namespace
}  // namespace radix_themes::components::checkbox
