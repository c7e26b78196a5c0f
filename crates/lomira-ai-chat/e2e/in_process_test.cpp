// The start-up routine in the suite's own process, driven through the X
// server as a user drives it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>

#include "support/app_in_process.h"
#include "support/program_run.h"
#include "support/typing.h"
#include "support/window_pixels.h"
#include "zuda/app/app_manager.h"
#include "zuda/window/window.h"
#include "zuda_gl/testing/golden.h"
#include "zuda_x11/testing/fake_portal.h"

namespace lomira_ai_chat::tests {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The content's background, and the 48 px title strip across the top, clear
// of its buttons.
using Probes = std::pair<std::string, std::string>;

Probes probes_of(const zuda_gl::RgbaImage& frame) {
  return {pixel_hex(frame, 450, 300), pixel_hex(frame, 450, 24)};
}

const Probes kLight{"#fcfcfd", "#f9f9fb"};
const Probes kDark{"#111113", "#18191b"};

// The main window's frame once it is `reference`, or the last one read after
// a bounded wait: the welcome heading eases into place over the page's
// first quarter second, frame by frame.
zuda_gl::RgbaImage frame_at_rest(AppInProcess& program, const zuda_gl::RgbaImage& reference) {
  zuda_gl::RgbaImage frame = program.screenshot("main-window-light");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(frame == reference) && std::chrono::steady_clock::now() < deadline) {
    bool served = false;
    EXPECT_TRUE(program.serve_until("a turn of the main loop",
                                    [&](zuda::AppManager&) { return std::exchange(served, true); }));
    frame = program.screenshot("main-window-light");
  }
  return frame;
}

TEST(InProcess, TheMainWindowShowsTheLightThemeAndCtrlQQuits) {
  AppInProcess program("lomira_ai_chat::xdb::init=debug");
  const std::filesystem::path welcome = std::filesystem::path(LOMIRA_E2E_GOLDENS_DIR) / "welcome_light.png";
  const auto reference = zuda_gl::testing::read_png_file(welcome);
  ASSERT_TRUE(reference) << reference.error().report();
  const zuda_gl::RgbaImage frame = frame_at_rest(program, *reference);
  ASSERT_EQ(std::pair(frame.width(), frame.height()), std::pair(900, 576));
  EXPECT_EQ(probes_of(frame), kLight);
  EXPECT_TRUE(zuda_gl::testing::matches_golden(frame, welcome));

  ASSERT_TRUE(program.serve_until("the database", [&](zuda::AppManager&) {
    return program.log().find("main db migrated") != std::string::npos;
  }));
  type_ctrl("q");
  EXPECT_TRUE(program.serve_until_quit());
  EXPECT_THAT(program.log(), Not(HasSubstr("timed out waiting on app shutdown")));
}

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
