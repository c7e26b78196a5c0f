// The radix theme on its compact spacing scale (0.825 times the full one):
// what a component takes from the theme's scale, and not from a setting of
// its own, shrinks with it.

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "geometry/length.h"
#include "radix_themes/components/button/xstyle.h"
#include "radix_themes/components/checkbox/checkbox.h"
#include "radix_themes/components/menu/xstyle.h"
#include "radix_themes/xtheme/theme.h"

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

  struct Case {
    std::string_view what;
    std::function<float(const Theme&)> measure;
    float on_the_full_scale;
  };
  const Case cases[] = {
      {"the checkbox's side",
       [](const Theme& theme) {
         const components::checkbox::CheckboxState state{};
         return number(components::checkbox::CheckboxSkin().refine_checkbox_geometry({}, state, theme).size.width);
       },
       16},
      {"the form label's gap below",
       [](const Theme& theme) { return number(components::button::form_label_style(theme).padding.bottom); }, 8},
      {"a select separator's left margin, past the check slot",
       [](const Theme& theme) {
         return number(components::menu::list_styles(headless::select::SelectSize{1}, theme).separator.margin.left);
       },
       12 + 24},
      {"a menu separator's side margin",
       [](const Theme& theme) {
         return number(components::menu::list_styles(headless::menu::MenuSize{1}, theme).separator.margin.left);
       },
       8},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.measure(full), c.on_the_full_scale, 1e-3f) << c.what;
    EXPECT_NEAR(c.measure(compact), c.on_the_full_scale * 0.825f, 1e-3f) << c.what;
  }
}

}  // namespace
}  // namespace radix_themes::xtheme
