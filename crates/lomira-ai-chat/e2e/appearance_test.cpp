// The appearance a user picks, the window's place and a conversation, across
// a restart.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "http_client/testing/reply.h"
#include "lomira_ai_chat/testing/local_providers.h"
#include "lomira_ai_chat/testing/program_run.h"
#include "lomira_ai_chat/testing/typing.h"
#include "lomira_ui/xtheme/theme_state.h"
#include "support/app_in_process.h"
#include "support/chat_steps.h"
#include "support/window_pixels.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/window/window.h"
#include "zuda_x11/testing/recording_window_manager.h"
#include "zuda_x11/testing/x_server.h"
#include "zuda_x11/testing/xtest_input.h"

namespace lomira_ai_chat::tests {

using namespace lomira_ai_chat::testing;

namespace {

// Runs the program twice over the same saved files. The first run, inside the test process, has a
// conversation, turns the theme dark, moves and resizes its window, and quits once the saved
// config shows the theme and the place. The second is a separate process, so it is judged from
// outside: by its window's place, its pixels and a reference picture with the sidebar open. These
// four numbers tie the halves together, as the first run sets them and the second must show them.
constexpr int kMovedX = 60, kMovedY = 50, kResizedWidth = 1000, kResizedHeight = 640;

// With no config to read the answer is false, not a failure, so a wait can call this again and
// again until the program has saved.
bool saved(const std::function<bool(const chat_app::AppConfigState&)>& holds) {
  const std::optional<chat_app::AppConfigState> config = saved_app_config();
  return config && holds(*config);
}

bool saved_dark(const chat_app::AppConfigState& config) {
  return config.app_theme_mode == xsystem::xtheme::AppThemeMode::Dark;
}

// Compares place and size as one tuple, so a save made between the move and the resize, with 60,
// 50 and the old size, does not count. The four whole numbers are exact as floats, so plain
// equality holds.
bool saved_moved(const chat_app::AppConfigState& config) {
  if (!config.ai_chat_window_bounds) return false;
  const auto bounds = config.ai_chat_window_bounds->bounds();
  return std::tuple(bounds.origin.x.value, bounds.origin.y.value, bounds.size.width.value, bounds.size.height.value) ==
         std::tuple<float, float, float, float>(kMovedX, kMovedY, kResizedWidth, kResizedHeight);
}

// A conversation the user had, named once its reply ended.
::testing::AssertionResult have_a_conversation(AppInProcess& program, LocalProviders& providers,
                                               http_client::testing::Gate rest_of_reply) {
  // Each step's failure is returned as it is, so the caller's assertion prints the step that
  // failed.
  if (auto opened = open_new_conversation(program); !opened) return opened;
  if (auto chosen = choose_model(program, "qwen3-8b"); !chosen) return chosen;
  if (auto written = write_in_input(program, "What is the capital of France?"); !written) return written;
  press_enter();
  // The title is asked for once the reply has ended.
  if (auto begun = program.serve_until("the reply's first word", [&](zuda::AppManager& manager) {
        // Exactly "Paris" means that the reply has begun and the gate still holds the rest.
        const auto messages = thread_messages(program, 0, manager.app());
        return messages && messages->size() == 2 && text_of((*messages)[1]) == "Paris";
      });
      !begun) {
    return begun;
  }
  // Queued before the gate opens: after that the reply can end at once and the title request
  // follow, which needs its answer ready.
  providers.lm_studio_replies("Capital of France");
  rest_of_reply.open();
  return program.serve_until("the conversation named", [&](zuda::AppManager& manager) {
    const zuda::App& app = manager.app();
    const auto previews = program.window_state().read(app).conversation_preview_vec_entity.entities(app);
    return previews.size() == 1 && previews[0].read(app).name == xstd::SharedString("Capital of France");
  });
}

TEST(Appearance, TheDarkThemeTheWindowsPlaceAndAConversationOutlastARestart) {
  LocalProviders providers;
  providers.list_lm_studio_models({"qwen3-8b"});
  const http_client::testing::Gate rest_of_reply;
  providers.lm_studio_replies("Paris is the capital of France.", rest_of_reply);
  // Written before either run starts, so that the program finds the local server in its config.
  write_app_config(providers.config());
  // The title bar's sidebar button, in window coordinates.
  std::optional<geometry::Bounds<geometry::Pixels>> sidebar_button;
  {
    // The block ends the first program before the second starts. Only the button's bounds and what
    // is on disk pass from one to the other.
    AppInProcess program;
    ASSERT_TRUE(have_a_conversation(program, providers, rest_of_reply));
    // The button's id carries the mode it shows: 0 while light.
    ASSERT_TRUE(program.click({zuda::element::ElementId(xstd::SharedString("ThemeMode"), 0)}));
    ASSERT_TRUE(program.serve_until("the dark theme", [&](zuda::AppManager& manager) {
      return dark_in_effect(program, manager.app());
    }));
    // Takes whatever frame is drawn; the wait above has already seen the theme change, and the
    // pixel check needs it painted.
    ASSERT_TRUE(program.serve_until_drawn("the dark frame", [](const zuda::window::Window&) { return true; }));
    EXPECT_EQ(pixel_hex(program.screenshot("theme-button-dark"), 880, 560), "#111113");
    // The second run knows the theme only from the saved config, so the test must not go on to
    // quit before it is there.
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
    // xdotool's exit status says only that the request went out. The program has to be served to
    // notice its new bounds and save them.
    ASSERT_TRUE(program.serve_until("the new place saved", [](zuda::AppManager&) { return saved(saved_moved); }));
    // Read after the resize, so the bounds belong to the 1000 by 640 layout that the second run
    // comes up with.
    sidebar_button = in_main_window(program, {"Sidebar"});
    ASSERT_TRUE(sidebar_button);
    type_ctrl("q");
    ASSERT_TRUE(program.serve_until_quit());
  }

  // Stands before the program starts, so that it is there to record the window's activation
  // message.
  const zuda_x11::testing::RecordingWindowManager wm;
  ProgramRun program = ProgramRun::start({});
  ASSERT_TRUE(wait_for_message(wm, "_NET_ACTIVE_WINDOW")) << program.output();
  const std::vector<MainWindow> windows = titled_windows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(std::tuple(windows[0].x, windows[0].y, windows[0].width, windows[0].height),
            std::tuple(kMovedX, kMovedY, kResizedWidth, kResizedHeight));
  // The second run draws by itself in its own process, so the test polls the window's pixels
  // instead of serving it. The point is 20 px in from the right and bottom edges: 1000 - 20 = 980
  // and 640 - 20 = 620.
  const WindowRead shown = wait_for_window_pixels(windows[0].id, "restarted-after-theme-button",
                                                  [](const zuda_gl::RgbaImage& image) {
                                                    return pixel_hex(image, 980, 620) == "#111113";
                                                  });
  EXPECT_TRUE(shown.shows) << pixel_hex(shown.image, 980, 620);

  // The sidebar starts closed: a click on its button opens it; the pointer
  // then rests in the bottom-right corner, over nothing that hovers. The
  // button keeps the focus its press gave it, neither hovered nor pressed.
  zuda_x11::testing::XTestInput input;
  // XTest moves the pointer in screen coordinates, so the window's place is added to the button's
  // centre. A button at x 10 and 28 wide would give 60 + 10 + 14 = 84.
  input.move_pointer(kMovedX + static_cast<int>((sidebar_button->origin.x + sidebar_button->size.width / 2.0f).value),
                     kMovedY + static_cast<int>((sidebar_button->origin.y + sidebar_button->size.height / 2.0f).value));
  input.click(1);
  // 12 px inside the corner: 60 + 1000 - 12 = 1048 and 50 + 640 - 12 = 678.
  input.move_pointer(kMovedX + kResizedWidth - 12, kMovedY + kResizedHeight - 12);
  EXPECT_TRUE(window_matches_reference(windows[0].id, "restarted_dark_with_sidebar"));
  type_ctrl("q");
  EXPECT_EQ(program.wait(), 0) << program.output();
}

}  // namespace
}  // namespace lomira_ai_chat::tests
