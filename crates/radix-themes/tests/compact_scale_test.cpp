// The radix theme on its compact spacing scale (0.825 times the full one):
// what a component takes from the theme's scale, and not from a setting of
// its own, shrinks with it; a fixed allowance beside it (the text area's
// 1 px border) does not.

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "geometry/length.h"
#include "headless/text_input/text_input_state.h"
#include "radix_themes/components/button/xstyle.h"
#include "radix_themes/components/checkbox/checkbox.h"
#include "radix_themes/components/menu/xstyle.h"
#include "radix_themes/components/text_field/xstyle.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/testing/pointer_scenario.h"

namespace radix_themes::xtheme {
namespace {

// A length's number, whether the style holds it or only may.
template <typename L>
float number(const L& length) {
  if constexpr (requires { length->number(); }) {
    return length->number();
  } else {
    return length.number();
  }
}

TEST(RadixCompactScale, SizesAndGapsTakenFromTheThemeFollowItsScale) {
  const Theme full;
  const Theme compact = Theme().set_scaling(false);
  ASSERT_TRUE(full.scaling());
  ASSERT_FALSE(compact.scaling());

  // A text input's state at the default size step 2; it is made in a window.
  zuda::testing::PointerScenario window(
      [](zuda::window::Window&, zuda::app::App&) { return zuda::testing::sized_box(100, 100); });
  const headless::text_input::SharedTextInputState input =
      window.update([](zuda::window::Window& window, zuda::app::App& app) {
        return headless::text_input::new_text_input_state(window, app);
      });
  const components::text_field::TextInputSkin input_skin;
  struct Case {
    std::string_view what;
    std::function<float(const Theme&)> measure;
    float on_the_full_scale;
    float on_the_compact_scale;
  };
  const Case cases[] = {
      {"the checkbox's side",
       [](const Theme& theme) {
         const components::checkbox::CheckboxState state{};
         return number(components::checkbox::CheckboxSkin().refine_checkbox_geometry({}, state, theme).size.width);
       },
       16, 13.2f},
      {"the form label's gap below",
       [](const Theme& theme) { return number(components::button::form_label_style(theme).padding.bottom); }, 8,
       6.6f},
      {"a select separator's left margin, past the check slot",
       [](const Theme& theme) {
         return number(components::menu::list_styles(headless::select::SelectSize{1}, theme).separator.margin.left);
       },
       12 + 24, 29.7f},
      {"a menu separator's side margin",
       [](const Theme& theme) {
         return number(components::menu::list_styles(headless::menu::MenuSize{1}, theme).separator.margin.left);
       },
       8, 6.6f},
      {"a text field's side padding",
       [&](const Theme& theme) {
         return number(input_skin.refine_text_field_geometry({}, input, theme).padding.left);
       },
       12, 9.9f},
      {"a text field's height",
       [&](const Theme& theme) {
         return number(input_skin.refine_text_field_geometry({}, input, theme).min_size.height);
       },
       32, 26.4f},
      {"a text area's side padding, inside its 1 px border",
       [&](const Theme& theme) {
         return number(input_skin.refine_text_area_geometry({}, input, theme).padding.left);
       },
       8 - 1, 6.6f - 1},
      {"a text area's top padding, inside its 1 px border",
       [&](const Theme& theme) {
         return number(input_skin.refine_text_area_geometry({}, input, theme).padding.top);
       },
       6 - 1, 4.95f - 1},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.measure(full), c.on_the_full_scale, 1e-3f) << c.what;
    EXPECT_NEAR(c.measure(compact), c.on_the_compact_scale, 1e-3f) << c.what;
  }
}

}  // namespace
}  // namespace radix_themes::xtheme
