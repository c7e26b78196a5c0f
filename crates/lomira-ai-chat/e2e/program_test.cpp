/*
 * Starts the program as a process of its own on an X display and judges it from outside: by its
 * output, its exit status, the windows and pixels the server shows, and the files it leaves. Saved
 * settings, environment changes and the fake portal are put in place before the start they should
 * affect. Where a recording window manager is used, it also comes first, so that the window's
 * request to be activated is caught; that request tells a test that the window is up and can be
 * sent keys. Log lines mark the other moments worth waiting for.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "lomira_ai_chat/chat_app/app_config_state.h"
#include "lomira_ai_chat/testing/program_run.h"
#include "lomira_ai_chat/testing/typing.h"
#include "support/display_scale.h"
#include "support/reference_images.h"
#include "support/window_pixels.h"
#include "zuda_gl/testing/golden.h"
#include "zuda_x11/testing/fake_portal.h"
#include "zuda_x11/testing/recording_window_manager.h"
#include "zuda_x11/testing/xtest_input.h"

namespace lomira_ai_chat::tests {

using namespace lomira_ai_chat::testing;

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using zuda_x11::testing::RecordingWindowManager;

// Looked for only to be absent: a quit can end with status 0, so the output is checked for this
// line as well.
constexpr std::string_view kShutdownTimeout = "timed out waiting on app shutdown";
// The database's own log line once it is open and migrated.
constexpr std::string_view kDatabaseReady = "main db migrated";
// Waiting for kDatabaseReady depends on this filter, which lets the debug lines of the database's
// start through.
const EnvChanges kDatabaseLog = {{"RUST_LOG", "lomira_ai_chat::xdb::init=debug"}};

// At scale 1 and, as on a high-density screen, at scale 2.
class FirstStart : public ::testing::TestWithParam<DisplayScale> {};

TEST_P(FirstStart, AFreshHomeOpensOneCentredWindowWithItsOwnFrameAndCtrlQQuits) {
  const DisplayScale scale = GetParam();
  use_display_scale(scale);
  // Created before the program, or the activation request awaited below could be sent with nobody
  // recording it.
  const RecordingWindowManager wm;
  ProgramRun program = ProgramRun::start(kDatabaseLog);
  ASSERT_TRUE(wait_for_message(wm, "_NET_ACTIVE_WINDOW")) << program.output();

  const std::vector<MainWindow> windows = titled_windows();
  ASSERT_EQ(windows.size(), 1u);
  const MainWindow& window = windows[0];
  EXPECT_EQ(window.title, "Lomira AI Chat");
  EXPECT_EQ(window.wm_class, (std::vector<std::string>{"lomira-ai-chat", "lomira-ai-chat"}));
  // Centred on the 1920 × 1080 screen; at scale 2 its 900 × 576 logical
  // pixels are taller than the screen's 540, and it is cut to them.
  struct Placed {
    int x, y, width, height;
  };
  // At scale 1, (1920 - 900) / 2 = 510 and (1080 - 576) / 2 = 252. At scale 2 the width is 1800,
  // so x is (1920 - 1800) / 2 = 60; the height would be 1152, is cut to 1080, and leaves y at 0.
  const Placed centred = scale.factor == 1 ? Placed{510, 252, 900, 576} : Placed{60, 0, 1800, 1080};
  EXPECT_EQ(window.x, centred.x);
  EXPECT_EQ(window.y, centred.y);
  EXPECT_EQ(window.width, centred.width);
  EXPECT_EQ(window.height, centred.height);
  EXPECT_EQ(window.min_size, std::pair(device(800, scale), device(200, scale)));
  EXPECT_TRUE(window.undecorated);
  // What the server shows of it: the welcome page, as the window draws it in
  // the suite's own process, with the content's background and the title
  // strip's.
  const std::string welcome = reference_name("welcome_light", scale);
  const std::optional<zuda_gl::RgbaImage> reference = reference_image(welcome);
  // The lambda below dereferences the reference, so a missing image has to end the test here.
  ASSERT_TRUE(reference);
  // The window can be up before its page is drawn, so its pixels are read until they equal the
  // reference. The golden comparison afterwards reports on the image that was read last.
  const WindowRead shown = wait_for_window_pixels(
      window.id, "first-start", [&](const zuda_gl::RgbaImage& image) { return image == *reference; });
  EXPECT_TRUE(zuda_gl::testing::matches_golden(shown.image, reference_path(welcome)));
  EXPECT_EQ(pixel_hex(shown.image, device(450, scale), device(300, scale)), "#fcfcfd");
  // Row 24 is the middle of the 48 px title strip, while row 300 above lies in the content.
  EXPECT_EQ(pixel_hex(shown.image, device(450, scale), device(24, scale)), "#f9f9fb");

  // The activated window does not show that the database is open. Quitting before this line
  // appears could leave the file and its prompts, checked below, unfinished.
  ASSERT_TRUE(program.wait_for_output(kDatabaseReady)) << program.output();
  type_ctrl("q");
  EXPECT_EQ(program.wait(), 0) << program.output();
  EXPECT_THAT(program.output(), Not(HasSubstr(kShutdownTimeout)));

  ASSERT_TRUE(std::filesystem::is_regular_file(app_database_file()));
  // A query without a result counts as "0", which fails the comparison instead of making stoi
  // throw.
  EXPECT_GT(std::stoi(query_text(app_database_file(), "SELECT count(*) FROM prompts").value_or("0")), 0);
  const std::filesystem::path files = app_data_dir() / "files";
  ASSERT_TRUE(std::filesystem::is_directory(files));
  // The mask leaves out bits such as set-group-id, so what remains must be exactly 0700:
  // everything for the owner, nothing for anyone else.
  EXPECT_EQ(std::filesystem::status(files).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

INSTANTIATE_TEST_SUITE_P(Scales, FirstStart, kDisplayScales, display_scale_name);

// How often the window manager was asked to activate `window`.
std::size_t activations_of(const RecordingWindowManager::Messages& messages, std::uint32_t window) {
  std::size_t asked = 0;
  // Each comparison adds 0 or 1, so requests for other windows and messages of other types leave
  // the count alone.
  for (const auto& message : messages) asked += message.type == "_NET_ACTIVE_WINDOW" && message.window == window;
  return asked;
}

// A second start on the same data folder would keep a history of its own
// beside the first's: it brings the first one's window forward instead and
// leaves, successfully, saying why.
TEST(Program, ASecondStartOnTheSameDataFolderRaisesTheFirstWindowAndLeaves) {
  const RecordingWindowManager wm;
  ProgramRun first = ProgramRun::start(kDatabaseLog);
  ASSERT_TRUE(first.wait_for_output(kDatabaseReady)) << first.output();
  ASSERT_TRUE(wait_for_message(wm, "_NET_ACTIVE_WINDOW")) << first.output();
  const std::vector<MainWindow> windows = titled_windows();
  ASSERT_EQ(windows.size(), 1u);
  // The first window already asked for activation when it opened, so a request on record proves
  // nothing about the second start. Only a count above this one does.
  const std::size_t asked_before = activations_of(wm.client_messages(), windows[0].id);

  ProgramRun second = ProgramRun::start({});
  // No key is typed for the second process: it has to end by itself, while the first is still
  // running.
  EXPECT_EQ(second.wait(), 0) << second.output();
  EXPECT_THAT(second.output(), HasSubstr("Lomira AI Chat is already running on the data folder \"" +
                                         app_data_dir().string() + "\""));
  EXPECT_THAT(second.output(), HasSubstr("its window was brought to the front"));
  // The request travels through the X server and may be recorded after the second process has
  // ended, hence a wait instead of a single look.
  EXPECT_TRUE(wm.wait_for_messages(
      [&](const RecordingWindowManager::Messages& messages) { return activations_of(messages, windows[0].id) > asked_before; },
      kProgramBound));
  EXPECT_EQ(titled_windows().size(), 1u);

  type_ctrl("q");
  EXPECT_EQ(first.wait(), 0) << first.output();
}

TEST(Program, SavedWindowedBoundsReopenAsSavedAndAMissingDisplayGivesWayToThePrimary) {
  const geometry::Bounds<geometry::Pixels> bounds{{geometry::px(100.0f), geometry::px(80.0f)},
                                                  {geometry::px(1000.0f), geometry::px(700.0f)}};
  // 4242 plays the display that is no longer there. The saved origin and size must still come back
  // unchanged, as 100, 80, 1000 and 700.
  write_app_config({.ai_chat_window_display_id = zuda::display::DisplayId{4242},
                .ai_chat_window_bounds = zuda::windowing::WindowBounds::windowed(bounds)});
  const RecordingWindowManager wm;
  ProgramRun program = ProgramRun::start({});
  ASSERT_TRUE(wait_for_message(wm, "_NET_ACTIVE_WINDOW")) << program.output();

  const std::vector<MainWindow> windows = titled_windows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(std::tuple(windows[0].x, windows[0].y, windows[0].width, windows[0].height),
            std::tuple(100, 80, 1000, 700));
  type_ctrl("q");
  EXPECT_EQ(program.wait(), 0) << program.output();
}

TEST(Program, SavedMaximisedAndFullScreenBoundsAskForTheirStateAgain) {
  const geometry::Bounds<geometry::Pixels> bounds{{geometry::px(100.0f), geometry::px(80.0f)},
                                                  {geometry::px(1000.0f), geometry::px(700.0f)}};
  const struct {
    zuda::windowing::WindowBounds saved;
    std::vector<std::string> states;
  } cases[] = {
      {zuda::windowing::WindowBounds::maximized(bounds),
       {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}},
      {zuda::windowing::WindowBounds::fullscreen(bounds), {"_NET_WM_STATE_FULLSCREEN"}},
  };
  // Each round overwrites the saved configuration and has its own window manager, so the messages
  // of one state cannot satisfy the other. The program must have quit before the next round starts
  // on the same data folder.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved.debug_text());
    write_app_config({.ai_chat_window_bounds = c.saved});
    const RecordingWindowManager wm;
    ProgramRun program = ProgramRun::start({});
    ASSERT_TRUE(wait_for_message(wm, "_NET_WM_STATE")) << program.output();
    std::vector<std::string> asked;
    for (const auto& message : wm.client_messages()) {
      if (message.type != "_NET_WM_STATE") continue;
      // In this message data[0] holds the action and the next two items hold up to two state
      // atoms, with 0 for an unused one. Maximising can thus name both directions in one message,
      // while full screen needs a single atom.
      for (const std::uint32_t atom : {message.data[1], message.data[2]}) {
        if (atom != 0) asked.push_back(wm.atom_name(atom));
      }
    }
    EXPECT_THAT(asked, ::testing::IsSupersetOf(c.states));
    type_ctrl("q");
    EXPECT_EQ(program.wait(), 0) << program.output();
  }
}

TEST(Program, WithAnUnusableDataFolderTheWindowSaysWhyAndCtrlQStillQuits) {
  // The data folder's parent is a file: nothing can be made in it, not even
  // by root.
  const std::filesystem::path blocked = std::filesystem::path(std::getenv("HOME")) / "not-a-folder";
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // program starts.
  std::ofstream(blocked) << "x";
  const RecordingWindowManager wm;
  ProgramRun program = ProgramRun::start(
      {{"XDG_DATA_HOME", blocked.string()},
       {"RUST_LOG", "lomira_ai_chat::ai_chat::ai_chat_window::ai_chat_window=debug"}});
  // The message is recognised by its beginning; the reason that follows it is left open.
  ASSERT_TRUE(program.wait_for_output("toast: \"The database folder cannot be created: "))
      << program.output();
  ASSERT_TRUE(wait_for_message(wm, "_NET_ACTIVE_WINDOW")) << program.output();
  type_ctrl("q");
  EXPECT_EQ(program.wait(), 0) << program.output();
  EXPECT_THAT(program.output(), Not(HasSubstr(kShutdownTimeout)));
}

// The desktop's colour scheme: 1 prefers dark, 2 prefers light.
TEST(Program, TheWindowOpensInTheDesktopsAppearanceAndFollowsIt) {
  // The portal has to answer before the program starts, since the first theme expected is the dark
  // one it reports.
  zuda_x11::testing::FakePortal portal(1);
  const RecordingWindowManager wm;
  ProgramRun program = ProgramRun::start({{"RUST_LOG", "lomira_ui::xtheme::theme_state=debug"}});
  ASSERT_TRUE(program.wait_for_output("change_theme_mode, theme_mode=Dark")) << program.output();
  ASSERT_TRUE(wait_for_message(wm, "_NET_ACTIVE_WINDOW")) << program.output();
  // Changed only after the dark theme was logged and the window is up, so the light line that
  // follows comes from a change in a running program.
  portal.set_color_scheme(2);
  ASSERT_TRUE(program.wait_for_output("change_theme_mode, theme_mode=Light")) << program.output();
  type_ctrl("q");
  EXPECT_EQ(program.wait(), 0) << program.output();
}

// Closed with Ctrl-W, or with the close button at the title strip's right end.
TEST(Program, ClosingTheOnlyWindowQuits) {
  for (const bool with_button : {false, true}) {
    SCOPED_TRACE(with_button ? "close button" : "ctrl-w");
    const RecordingWindowManager wm;
    ProgramRun program = ProgramRun::start(kDatabaseLog);
    ASSERT_TRUE(wait_for_message(wm, "_NET_ACTIVE_WINDOW")) << program.output();
    // Closing waits for the database too, so both rounds shut down a program that has finished
    // opening it.
    ASSERT_TRUE(program.wait_for_output(kDatabaseReady)) << program.output();
    if (with_button) {
      const std::vector<MainWindow> windows = titled_windows();
      ASSERT_EQ(windows.size(), 1u);
      // The close button is the last 35 px of the 48 px strip.
      zuda_x11::testing::XTestInput input;
      // Half of the 35 px button is about 17, and half of the 48 px strip is 24, so the click
      // lands in the button's middle. For a window at 510, 252 that is 900 wide, this is the point
      // 1393, 276.
      input.move_pointer(windows[0].x + windows[0].width - 17, windows[0].y + 24);
      input.click(1);
    } else {
      type_ctrl("w");
    }
    EXPECT_EQ(program.wait(), 0) << program.output();
    EXPECT_THAT(program.output(), Not(HasSubstr(kShutdownTimeout)));
  }
}

// No DISPLAY at all, or one no server answers.
TEST(Program, WithoutAUsableDisplayItSaysSoAndFails) {
  // An empty optional takes DISPLAY out of the program's environment, which differs from setting
  // it to an empty text.
  const std::optional<std::string> displays[] = {std::nullopt, ":65000"};
  for (const std::optional<std::string>& display : displays) {
    SCOPED_TRACE(display.value_or("unset"));
    ProgramRun program = ProgramRun::start({{"DISPLAY", display}});
    // The program has to give up unasked: there is no window to send a key to.
    EXPECT_EQ(program.wait(), 1);
    EXPECT_THAT(program.output(), HasSubstr("cannot open X display: "));
  }
}

}  // namespace
}  // namespace lomira_ai_chat::tests
