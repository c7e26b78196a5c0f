// The appearance a user picks, and the window's place, across a restart.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "lomira_ui/xtheme/theme_state.h"
#include "support/app_in_process.h"
#include "support/program_run.h"
#include "support/typing.h"
#include "support/window_pixels.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/window/window.h"
#include "zuda_x11/testing/recording_window_manager.h"
#include "zuda_x11/testing/x_server.h"

namespace lomira_ai_chat::tests {
namespace {

constexpr int kMovedX = 60, kMovedY = 50, kResizedWidth = 1000, kResizedHeight = 640;

bool dark_in_effect(const AppInProcess& program, const zuda::App& app) {
  return program.app_state().read(app).theme_state_entity.read(app).theme_mode() == xsystem::xtheme::ThemeMode::Dark;
}

bool saved(const std::function<bool(const chat_app::AppConfigState&)>& holds) {
  const std::optional<chat_app::AppConfigState> config = saved_app_config();
  return config && holds(*config);
}

bool saved_dark(const chat_app::AppConfigState& config) {
  return config.app_theme_mode == xsystem::xtheme::AppThemeMode::Dark;
}

bool saved_moved(const chat_app::AppConfigState& config) {
  if (!config.ai_chat_window_bounds) return false;
  const auto bounds = config.ai_chat_window_bounds->bounds();
  return std::tuple(bounds.origin.x.value, bounds.origin.y.value, bounds.size.width.value, bounds.size.height.value) ==
         std::tuple<float, float, float, float>(kMovedX, kMovedY, kResizedWidth, kResizedHeight);
}

TEST(Appearance, TheThemeButtonTurnsTheWindowDarkForGoodAndItsPlaceIsKept) {
  {
    AppInProcess program;
    // The button's id carries the mode it shows: 0 while light.
    ASSERT_TRUE(program.click({zuda::element::ElementId(xstd::SharedString("ThemeMode"), 0)}));
    ASSERT_TRUE(program.serve_until("the dark theme", [&](zuda::AppManager& manager) {
      return dark_in_effect(program, manager.app());
    }));
    ASSERT_TRUE(program.serve_until_drawn("the dark frame", [](const zuda::window::Window&) { return true; }));
    EXPECT_EQ(pixel_hex(program.screenshot("theme-button-dark"), 880, 560), "#111113");
    ASSERT_TRUE(program.serve_until("DARK saved", [](zuda::AppManager&) { return saved(saved_dark); }));

    const std::vector<MainWindow> windows = titled_windows();
    ASSERT_EQ(windows.size(), 1u);
    const std::string id = std::to_string(windows[0].id);
    ASSERT_EQ(zuda_x11::testing::run_x_tool(
                  {"xdotool", "windowmove", id, std::to_string(kMovedX), std::to_string(kMovedY)}),
              0);
    ASSERT_EQ(zuda_x11::testing::run_x_tool(
                  {"xdotool", "windowsize", id, std::to_string(kResizedWidth), std::to_string(kResizedHeight)}),
              0);
    ASSERT_TRUE(program.serve_until("the new place saved", [](zuda::AppManager&) { return saved(saved_moved); }));
    type_ctrl("q");
    ASSERT_TRUE(program.serve_until_quit());
  }

  const zuda_x11::testing::RecordingWindowManager wm;
  ProgramRun program = ProgramRun::start({});
  ASSERT_TRUE(wait_for_message(wm, "_NET_ACTIVE_WINDOW")) << program.output();
  const std::vector<MainWindow> windows = titled_windows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(std::tuple(windows[0].x, windows[0].y, windows[0].width, windows[0].height),
            std::tuple(kMovedX, kMovedY, kResizedWidth, kResizedHeight));
  const WindowRead shown = wait_for_window_pixels(windows[0].id, "restarted-after-theme-button",
                                                  [](const zuda_gl::RgbaImage& image) {
                                                    return pixel_hex(image, 980, 620) == "#111113";
                                                  });
  EXPECT_TRUE(shown.shows) << pixel_hex(shown.image, 980, 620);
  type_ctrl("q");
  EXPECT_EQ(program.wait(), 0);
}

}  // namespace
}  // namespace lomira_ai_chat::tests
