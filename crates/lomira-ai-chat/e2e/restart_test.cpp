// What a program killed without warning finds when it starts again.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "lomira_ai_chat/chat_app/app_config_state.h"
#include "lomira_ai_chat/testing/program_run.h"
#include "lomira_ai_chat/testing/typing.h"
#include "support/window_pixels.h"
#include "zuda_x11/testing/recording_window_manager.h"
#include "zuda_x11/testing/x_server.h"

namespace lomira_ai_chat::tests {

using namespace lomira_ai_chat::testing;

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::string_view kMigrated = "main db migrated";
// The database's readiness and the window's bounds as the program saves them.
const EnvChanges kRestartLog = {
    {"RUST_LOG", "lomira_ai_chat::xdb::init=debug,lomira_ai_chat::ai_chat::ai_chat_window::ai_chat_window=debug"}};

bool saved_at(const chat_app::AppConfigState& config, float x, float y) {
  // Before any bounds are saved the answer is no, so a caller can go on polling. The exact float
  // comparison holds for whole pixels such as 40 and 30.
  if (!config.ai_chat_window_bounds) return false;
  const auto bounds = config.ai_chat_window_bounds->bounds();
  return bounds.origin.x.value == x && bounds.origin.y.value == y;
}

// The user chose dark; the program rewrites the whole record when its
// window moves, then dies before it can quit.
TEST(Restart, AProgramKilledAfterMovingItsWindowReopensThereDarkWithItsDatabase) {
  // Set before the first start, so that the rewrite caused by the move has to carry the theme
  // along.
  write_app_config({.app_theme_mode = xsystem::xtheme::AppThemeMode::Dark});
  std::string prompts_before;
  {
    // No window manager: the move below reaches the window as is.
    ProgramRun program = ProgramRun::start(kRestartLog);
    ASSERT_TRUE(program.wait_for_output(kMigrated)) << program.output();
    // The window has reported its first bounds by now, so the move comes after them and is a
    // change of its own.
    ASSERT_TRUE(program.wait_for_output("window_bounds=")) << program.output();
    const std::vector<MainWindow> windows = titled_windows();
    ASSERT_EQ(windows.size(), 1u);
    ASSERT_EQ(zuda_x11::testing::run_x_tool(
                  {"xdotool", "windowmove", std::to_string(windows[0].id), "40", "30"}),
              0);
    // The kill leaves no chance to save on the way out, so the new position must be in the file
    // before it.
    ASSERT_TRUE(
        wait_for_saved_app_config([](const chat_app::AppConfigState& config) { return saved_at(config, 40, 30); }))
        << program.output();
    // A failed query becomes an empty text, which no later count equals, so two failed queries
    // cannot pass as a match.
    prompts_before = query_text(app_database_file(), "SELECT count(*) FROM prompts").value_or("");
    // A process ended by a signal is reported as 128 plus its number, here 128 + 9 = 137.
    EXPECT_EQ(program.kill(), 128 + SIGKILL);
  }

  const zuda_x11::testing::RecordingWindowManager wm;
  ProgramRun program = ProgramRun::start(kRestartLog);
  ASSERT_TRUE(wait_for_message(wm, "_NET_ACTIVE_WINDOW")) << program.output();
  const std::vector<MainWindow> windows = titled_windows();
  ASSERT_EQ(windows.size(), 1u);
  // The move changed only the origin; 900 × 576 is the size the window had at its first start.
  EXPECT_EQ(std::tuple(windows[0].x, windows[0].y, windows[0].width, windows[0].height),
            std::tuple(40, 30, 900, 576));
  // The window may be up before it is painted, so the content's pixel is polled until it has the
  // dark background.
  const WindowRead shown = wait_for_window_pixels(windows[0].id, "restarted-dark", [](const zuda_gl::RgbaImage& image) {
    return pixel_hex(image, 450, 300) == "#111113";
  });
  EXPECT_TRUE(shown.shows) << pixel_hex(shown.image, 450, 300);
  ASSERT_TRUE(program.wait_for_output(kMigrated)) << program.output();
  type_ctrl("q");
  EXPECT_EQ(program.wait(), 0) << program.output();
  EXPECT_THAT(program.output(), Not(HasSubstr("timed out waiting on app shutdown")));

  // Checked after the program has ended, so the file is judged as both the kill and the clean quit
  // left it.
  EXPECT_EQ(query_text(app_database_file(), "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(query_text(app_database_file(), "SELECT count(*) FROM prompts"), prompts_before);
  // The theme must still be dark in the saved record itself, not just on screen.
  EXPECT_TRUE(wait_for_saved_app_config([](const chat_app::AppConfigState& config) {
    return config.app_theme_mode == xsystem::xtheme::AppThemeMode::Dark;
  }));
}

}  // namespace
}  // namespace lomira_ai_chat::tests
