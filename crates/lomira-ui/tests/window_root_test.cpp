/*
 * Checks that a window root passes its font family and the theme's text colour down to its
 * content. A probe view stands in as the content and, during prepaint, copies the window's text
 * style into a variable of the test. The test compares that copy with step 12 of the theme's muted
 * scale, once for each mode, and finally checks that the two modes gave different colours.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "lomira_ui/window_root.h"
#include "lomira_ui/xtheme/theme.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/any_view.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"

namespace lomira_ui {
namespace {

using xsystem::xtheme::ThemeMode;
using zuda::app::App;
using zuda::entity::Context;
using zuda::window::Window;

// The content of the window: notes the text style it is drawn with.
struct TextProbe {
  static constexpr std::string_view type_name = "lomira_ui::tests::TextProbe";
  // Points at a variable owned by the test, which must outlive the window that draws the probe.
  std::optional<zuda::style::TextStyle>* seen;

  zuda::testing::StyledTestElement render(Window&, Context<TextProbe>&) {
    // The callback takes a copy of the pointer, so it does not refer back to the probe itself.
    return zuda::testing::StyledTestElement(zuda::style::Style{})
        .on_prepaint([seen = seen](const zuda::element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&,
                                   Window& window, App&) { *seen = window.text_style(); });
  }
};

TEST(KitWindowRoot, TheContentIsDrawnInTheFamilyAndGrayStep12OfEitherMode) {
  std::vector<color::Hsla> seen_colors;
  for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
    // Declared before the scenario, and so destroyed after it, because its closures refer to both
    // variables.
    std::optional<zuda::style::TextStyle> seen;
    std::optional<zuda::entity::Entity<zuda::components::WindowRoot>> root;
    zuda::testing::PointerScenario scenario(
        std::make_shared<zuda::testing::TestPlatform>(),
        [&](Window& window, App& app) {
          // The root needs a live window and application, so it is made on the first draw and then
          // reused.
          if (!root) {
            auto probe = app.new_entity<TextProbe>([&](Context<TextProbe>&) { return TextProbe{&seen}; });
            root = window_root_entity("IBM Plex Sans", zuda::element::AnyView(probe), window, app);
          }
          return zuda::testing::box_at(0, 0, 400, 300).child(*root);
        },
        zuda::testing::ScenarioRoot::View, [mode](App& app) {
          xtheme::Theme theme(xtheme::ThemeVariant::Radix, radix_themes::xtheme::Theme(), quillet_ui::xtheme::Theme());
          theme.set_theme_mode_(mode);
          app.set_global(std::move(theme));
        });
    const color::Hsla gray_12 = scenario.update(
        [](Window&, App& app) { return app.global<xtheme::Theme>().muted_color_scale().scale.step(12); });
    // Stays empty if the probe never reached prepaint, in which case the test stops before reading
    // through it.
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->font_family, xstd::SharedString("IBM Plex Sans"));
    EXPECT_EQ(seen->color, gray_12);
    seen_colors.push_back(seen->color);
  }
  EXPECT_NE(seen_colors[0], seen_colors[1]) << "the colour follows the mode";
}

}  // namespace
}  // namespace lomira_ui
