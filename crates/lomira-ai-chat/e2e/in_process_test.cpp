// The start-up routine in the suite's own process, driven through the X
// server as a user drives it.

#include <gtest/gtest.h>

#include "support/app_in_process.h"
#include "support/typing.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::tests {
namespace {

TEST(InProcess, TheMainWindowShowsTheLightThemeAndCtrlQQuits) {
  AppInProcess program;
  const zuda_gl::RgbaImage frame = program.screenshot("main-window-light");
  ASSERT_EQ(std::pair(frame.width(), frame.height()), std::pair(900, 576));
  // The content's background, and the 48 px title strip across the top.
  EXPECT_EQ(pixel_hex(frame, 450, 300), "#fcfcfd");
  EXPECT_EQ(pixel_hex(frame, 450, 24), "#f9f9fb");

  type_ctrl("q");
  EXPECT_TRUE(program.serve_until_quit());
}

}  // namespace
}  // namespace lomira_ai_chat::tests
