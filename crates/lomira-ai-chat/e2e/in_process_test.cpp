// The start-up routine in the suite's own process, driven through the X
// server as a user drives it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "lomira_ai_chat/testing/program_run.h"
#include "lomira_ai_chat/testing/typing.h"
#include "support/app_in_process.h"
#include "support/display_scale.h"
#include "support/window_pixels.h"
#include "zuda/app/app_manager.h"
#include "zuda/window/window.h"
#include "zuda_x11/testing/fake_portal.h"

namespace lomira_ai_chat::tests {

using namespace lomira_ai_chat::testing;

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The content's background, and the 48 px title strip across the top, clear
// of its buttons.
using Probes = std::pair<std::string, std::string>;

Probes probes_of(const zuda_gl::RgbaImage& frame, DisplayScale scale = {}) {
  return {pixel_hex(frame, device(450, scale), device(300, scale)), pixel_hex(frame, device(450, scale), device(24, scale))};
}

const Probes kLight{"#fcfcfd", "#f9f9fb"};
const Probes kDark{"#111113", "#18191b"};

// At scale 1 and, as on a high-density screen, at scale 2, where the
// 900 × 576 window is cut to the screen's 540 logical pixels of height.
class InProcessAtScale : public ::testing::TestWithParam<DisplayScale> {};

TEST_P(InProcessAtScale, TheMainWindowShowsTheLightThemeAndCtrlQQuits) {
  const DisplayScale scale = GetParam();
  use_display_scale(scale);
  AppInProcess program("lomira_ai_chat::xdb::init=debug");
  // The welcome heading eases into place over the page's first quarter
  // second.
  EXPECT_TRUE(program.matches_reference(reference_name("welcome_light", scale)));
  const zuda_gl::RgbaImage frame = program.screenshot("main-window-light");
  ASSERT_EQ(std::pair(frame.width(), frame.height()),
            std::pair(device(900, scale), scale.factor == 1 ? 576 : device(540, scale)));
  EXPECT_EQ(probes_of(frame, scale), kLight);

  ASSERT_TRUE(program.serve_until("the database", [&](zuda::AppManager&) {
    return program.log().find("main db migrated") != std::string::npos;
  }));
  type_ctrl("q");
  EXPECT_TRUE(program.serve_until_quit());
  EXPECT_THAT(program.log(), Not(HasSubstr("timed out waiting on app shutdown")));
}

INSTANTIATE_TEST_SUITE_P(Scales, InProcessAtScale, kDisplayScales, display_scale_name);

// The desktop's colour scheme through its portal: 1 prefers dark.
TEST(InProcess, ADarkDesktopDrawsTheWindowDark) {
  zuda_x11::testing::FakePortal portal(1);
  AppInProcess program;
  ASSERT_TRUE(program.serve_until_drawn("the desktop's dark appearance", [](const zuda::window::Window& window) {
    return window.appearance() == zuda::windowing::WindowAppearance::Dark;
  }));
  EXPECT_EQ(probes_of(program.screenshot("main-window-dark-desktop")), kDark);
}

// The user's own choice outlasts the desktop's light scheme.
TEST(InProcess, ASavedDarkModeDrawsTheWindowDarkOnALightDesktop) {
  zuda_x11::testing::FakePortal portal(2);
  write_app_config({.app_theme_mode = xsystem::xtheme::AppThemeMode::Dark});
  AppInProcess program;
  ASSERT_TRUE(program.serve_until_drawn("the desktop's light appearance", [](const zuda::window::Window& window) {
    return window.appearance() == zuda::windowing::WindowAppearance::Light;
  }));
  EXPECT_EQ(probes_of(program.screenshot("main-window-saved-dark")), kDark);
}

}  // namespace
}  // namespace lomira_ai_chat::tests
