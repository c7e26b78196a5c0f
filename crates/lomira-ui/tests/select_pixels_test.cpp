// An open kit select drawn through the offscreen renderer with the real
// fonts, in light and in dark: the tinted accent trigger with its chevron,
// and above it the list with a highlighted item, a disabled one, a
// separator and the chosen item's check mark.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "headless/button/button_state.h"
#include "headless/select/select_content.h"
#include "headless/xinit/init.h"
#include "lomira_ui/components/select.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_icon_assets.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"
#include "zuda_gl/testing/gl_windows.h"
#include "zuda_gl/testing/golden.h"
#include "zuda_text/testing/test_fonts.h"

namespace lomira_ui::components::select_pixels_tests {
namespace {

using xsystem::xtheme::ThemeMode;
using zuda::app::App;
using zuda::window::Window;

const std::filesystem::path kGoldens = LOMIRA_UI_GOLDENS_DIR;
constexpr std::string_view kLabels[] = {"System", "Light", "Dark", "High contrast"};

// Puts the real text system and GL renderers on the platform before a scenario opens a window on
// it. Each call makes a new platform, so the light and dark passes share no clock, dispatcher or
// window.
std::shared_ptr<zuda::testing::TestPlatform> gl_platform() {
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  zuda_text::testing::use_linux_text_system(*platform);
  zuda_gl::testing::use_gl_renderers(*platform);
  return platform;
}

// Runs as the scenario's root builder. It reads the lomira theme from the app's globals, so the
// setup callback has to have stored one first. The trigger box covers x 24 to 204 and y 240 to
// 272; in a window 300 px high that leaves the room for the list above it.
zuda::components::Div window_box(App& app) {
  const xtheme::Theme& theme = app.global<xtheme::Theme>();
  zuda::components::Div root = zuda::components::div().size_full().p_4().bg(theme.content_bg());
  root.style().text.emplace().color = theme.muted_color_scale().scale.step(12);
  zuda::components::Div trigger_box = zuda::testing::box_at(24, 240, 180, 32);
  return std::move(root).child(std::move(trigger_box).child(
      select_root("ThemeSelect")
          .set_popper_trigger(select_trigger_stateful("SelectTrigger")
                                  .set_button_variant(headless::button::ButtonVariant::Tinted)
                                  .set_color_variant(0)
                                  .child("Dark"))
          .on_popper_content([](Window&, App& app) {
            // Makes a new list entity whenever the select asks for its content, then fills it in
            // one update. The rows come out as System, Light, Dark, separator, High contrast,
            // because the separator is pushed just before item 3.
            auto list = select_content_entity<SelectItem>(app);
            list.update(app, [](SelectContent<SelectItem>& content, auto&) {
              for (std::size_t i = 0; i < std::size(kLabels); ++i) {
                if (i == 3) {
                  content.state()->borrow_mut()->entries.push_back(
                      headless::select::SelectEntry<SelectItem>::separator());
                }
                // The index is captured by value since the select calls this closure after the
                // loop has moved on. The label itself can be looked up late because kLabels is
                // static.
                SelectItem item = select_item().on_children([i](Window&, App&) {
                  std::vector<zuda::element::AnyElement> children;
                  children.push_back(zuda::element::into_any_element(
                      zuda::components::div().whitespace_nowrap().child(xstd::SharedString(kLabels[i]))));
                  return children;
                });
                item.state_mut().disabled = i == 1;
                content.add_select_item_(std::move(item));
              }
              // Index 2 is "Dark", the same text the trigger shows. It sits before the separator,
              // so it names that row whether items or entries are counted.
              content.state()->borrow_mut()->selected_ix = 2;
            });
            return std::optional(list);
          })));
}

TEST(SelectPixels, AnOpenListOverItsTriggerInLightAndDark) {
  for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
    const bool dark = mode == ThemeMode::Dark;
    zuda::testing::PointerScenario scenario(
        gl_platform(), [](Window&, App& app) { return window_box(app); }, zuda::testing::ScenarioRoot::WindowRoot,
        [mode](App& app) {
          headless::xinit::init(app);
          // Icons such as the trigger's chevron and the check mark come from this asset manager,
          // so it is set before anything is drawn.
          app.set_asset_manager(std::make_shared<testing::RadixIconAssets>());
          radix_themes::xtheme::Theme radix;
          // The mode goes in before the two uses below: the radix global and the lomira theme are
          // both made from this value and have to agree on light or dark.
          radix.set_theme_mode_(mode);
          app.set_global(radix);
          app.set_global(quillet_ui::xtheme::Theme());
          app.set_global(xtheme::Theme(xtheme::ThemeVariant::Radix, radix, quillet_ui::xtheme::Theme()));
        });
    // A fixed size at scale 1 keeps the image at 320 by 300 pixels, which the golden images depend
    // on.
    scenario.native().simulate_resize({geometry::px(320), geometry::px(300)}, 1.0f);
    scenario.redraw();
    // This point is 16 px right of and 10 px below the trigger box's corner, so the click lands on
    // the trigger and opens the list. The key press must wait until the work queued by the click
    // has run.
    scenario.click(40, 250);
    scenario.platform().dispatcher().run_until_parked();
    scenario.key_down("down");
    scenario.platform().dispatcher().run_until_parked();
    scenario.move_to(300, 290);  // the pointer away from the list
    scenario.redraw();
    // The first redraw shows the settled state and the second comes 200 ms later, so whatever is
    // timed from the first has moved on by then.
    scenario.platform().dispatcher().advance_clock(std::chrono::milliseconds(200));
    scenario.redraw();
    const auto image = zuda_gl::testing::shown_image(scenario.native());
    // The image is dereferenced next, so a failure here has to end the test, the dark pass
    // included. A mismatch with the golden below only records a failure and lets the other mode
    // run.
    ASSERT_TRUE(image) << image.error().report();
    EXPECT_TRUE(zuda_gl::testing::matches_golden(
        *image, kGoldens / (dark ? "select_dark.png" : "select_light.png"), {.channel = 8, .pixels = 100}));
  }
}

}  // namespace
}  // namespace lomira_ui::components::select_pixels_tests
