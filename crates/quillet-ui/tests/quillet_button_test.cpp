// The quillet button: sizing by density, the font of size 3, and the faces
// of the link, raised and bare variants.

#include <gtest/gtest.h>

#include <optional>

#include "geometry/length.h"
#include "headless/button/button_state.h"
#include "quillet_ui/components/button/button.h"
#include "quillet_ui/xtheme/theme.h"

namespace quillet_ui::components::button {
namespace {

using geometry::px;
using headless::button::ButtonState;
using headless::button::ButtonVariant;
using xtheme::Theme;

// A default state with just the variant replaced, so size and radius keep their defaults.
ButtonState state_of(ButtonVariant variant) {
  ButtonState state;
  state.button_variant = variant;
  return state;
}

TEST(QuilletButton, DensityZeroAndSizeThree) {
  // set_density() needs an rvalue, hence the call on a temporary. The expected height is 32 *
  // 0.875 = 28 px.
  const Theme compact = Theme().set_density(0);
  EXPECT_EQ(ButtonSkin{}.refine_button_geometry({}, ButtonState{}, compact).size.height,
            geometry::Length(px(32 * 0.875f)));
  ButtonState small;
  // The state's own radius overrides the theme's medium one, and 4 px * 0.5 gives the expected 2
  // px.
  small.radius = radix_themes::xtheme::Radius::small();
  EXPECT_EQ(ButtonSkin{}.refine_button_geometry({}, small, Theme()).corner_radii.top_left,
            geometry::AbsoluteLength(px(2))) << "the quillet small factor, 0.5";

  ButtonState three;
  three.size = 3;
  // `two` keeps the default size, and the last check pins its font to 16 px, the third step of the
  // scale. An uncapped size 3 would read 18 px and fail the comparison.
  ButtonState two;
  EXPECT_EQ(ButtonSkin{}.refine_button_typography({}, three, Theme()).text->font_size,
            ButtonSkin{}.refine_button_typography({}, two, Theme()).text->font_size);
  EXPECT_EQ(ButtonSkin{}.refine_button_typography({}, two, Theme()).text->font_size, geometry::AbsoluteLength(px(16)));
}

TEST(QuilletButton, FacesByVariantAndState) {
  const Theme theme;
  const ButtonSkin skin;
  for (const ButtonVariant link : {ButtonVariant::LinkUnderline, ButtonVariant::LinkPointer, ButtonVariant::LinkPlain}) {
    const ButtonState state = state_of(link);
    const auto base = skin.refine_button_typography({}, state, theme);
    // The streamed number tells which variant of the loop failed.
    ASSERT_TRUE(base.text->underline) << int(link) << ": underlined at rest";
    EXPECT_EQ(base.text->color, theme.theme_polychromy().link_foreground());
    // A link gets no fill on hover but does get one while pressed.
    EXPECT_FALSE(skin.refine_button_hovered_polychromy({}, state, theme).background) << int(link);
    EXPECT_TRUE(skin.refine_button_active_polychromy({}, state, theme).background) << int(link);
  }
  // Raised takes its text colour from the solid button, yet none of the four steps may give it a
  // background.
  const ButtonState raised = state_of(ButtonVariant::Raised);
  EXPECT_FALSE(skin.refine_button_polychromy({}, raised, theme).background);
  EXPECT_FALSE(skin.refine_button_hovered_polychromy({}, raised, theme).background);
  EXPECT_FALSE(skin.refine_button_active_polychromy({}, raised, theme).background);
  EXPECT_FALSE(skin.refine_button_disabled_polychromy({}, raised, theme).background);

  EXPECT_EQ(skin.refine_button_polychromy({}, state_of(ButtonVariant::Filled), theme).background,
            zuda::style::Background(theme.theme_polychromy().button()));
}

}  // namespace
}  // namespace quillet_ui::components::button
