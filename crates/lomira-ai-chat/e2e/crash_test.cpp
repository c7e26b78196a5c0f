// A program killed while a reply streams in: what arrived is kept, and the
// next starts show it (the program in process, then the executable).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http_client/testing/reply.h"
#include "lomira_ai_chat/testing/local_providers.h"
#include "lomira_ai_chat/testing/program_run.h"
#include "lomira_ai_chat/testing/typing.h"
#include "lomira_ai_chat/xai_chat/conversation_input.h"
#include "lomira_ai_chat/xmodels/async_status.h"
#include "support/app_in_process.h"
#include "support/chat_steps.h"
#include "support/window_pixels.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/testing/element_locator.h"
#include "zuda/window/window.h"
#include "zuda_x11/testing/recording_window_manager.h"
#include "zuda_x11/testing/xtest_input.h"

namespace lomira_ai_chat::tests {

using namespace lomira_ai_chat::testing;

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::string_view kQuestion = "What is the capital of France?";
constexpr std::string_view kAnswer = "Paris is the capital of France.";

std::string stored_reply() {
  return query_text(app_database_file(), "SELECT content FROM messages WHERE role = 'Assistant'").value_or("");
}

TEST(CrashSafety, AReplyKilledMidStreamKeepsWhatArrivedAndShowsItAtTheNextStart) {
  LocalProviders providers;
  providers.list_lm_studio_models({"qwen3-8b"});
  // The rest of the reply never comes.
  providers.lm_studio_replies(kAnswer, http_client::testing::Gate());
  write_app_config(providers.config());

  ProgramRun child = ProgramRun::start_suite_case("CrashSafety.DISABLED_SendsAMessageAndServesUntilKilled", {});
  const bool stored = wait_for_change(app_database_file().parent_path(),
                                      [] { return stored_reply().find("Paris") != std::string::npos; });
  EXPECT_EQ(child.kill(), 128 + SIGKILL);
  ASSERT_TRUE(stored) << child.output();

  EXPECT_EQ(query_text(app_database_file(), "PRAGMA integrity_check"), "ok");
  EXPECT_TRUE(saved_app_config());
  EXPECT_THAT(stored_reply(), Not(HasSubstr("capital")));

  // Where the in-process start drew the sidebar button and the
  // conversation's entry, and how the open sidebar showed the entry, for the
  // executable's start below.
  std::optional<geometry::Bounds<geometry::Pixels>> sidebar_button;
  std::optional<geometry::Bounds<geometry::Pixels>> entry;
  zuda_gl::RgbaImage sidebar_open;
  {
    AppInProcess program("lomira_ai_chat::xtoaster=debug");
    ASSERT_TRUE(program.click({"Sidebar"}));
    // The sidebar slides open.
    ASSERT_TRUE(program.serve_until_drawn("the conversation in the sidebar", [](const zuda::window::Window& window) {
      return zuda::testing::element_count(window, {"ConversationPreviewButton-1", 1u}) == 1 &&
             zuda::testing::element_bounds(window, {"ConversationPreviewButton-1", 1u})->size.width.value > 100.0f;
    }));
    sidebar_open = program.screenshot_at_rest("sidebar-open");
    ASSERT_TRUE(program.click({"ConversationPreviewButton-1", 1u}));
    ASSERT_TRUE(program.serve_until("the conversation open", [&](zuda::AppManager& manager) {
      return shown_page(program, manager.app()) == xai_chat::AIChatContentTab::Conversation;
    }));
    program.with_main_window([&](zuda::window::Window&, zuda::App& app) {
      const auto messages = thread_messages(program, 0, app);
      ASSERT_TRUE(messages);
      ASSERT_EQ(messages->size(), 2u);
      EXPECT_EQ(text_of((*messages)[0]), kQuestion);
      EXPECT_EQ(text_of((*messages)[1]), "Paris");
      // Not waiting for a reply: no dots.
      EXPECT_NE((*messages)[1].async_status, xmodels::AsyncStatus::Awaiting);
    });
    program.screenshot_at_rest("restart-after-kill");
    EXPECT_THAT(program.log(), HasSubstr("toast: \"A reply was interrupted when the program stopped; regenerate it to "
                                         "get the whole answer\""));
    sidebar_button = in_main_window(program, {"Sidebar"});
    entry = in_main_window(program, {"ConversationPreviewButton-1", 1u});
    ASSERT_TRUE(sidebar_button && entry);
    type_ctrl("q");
    ASSERT_TRUE(program.serve_until_quit());
  }

  // The executable shows the same, opened as a user opens it: the sidebar
  // button, then the conversation's entry once the open sidebar shows it as
  // it did in process. The entry is not there as soon as the sidebar is
  // open: the list is read from the database while the window opens, and
  // on a busy disk the sidebar can finish sliding first.
  const zuda_x11::testing::RecordingWindowManager wm;
  ProgramRun program = ProgramRun::start({});
  ASSERT_TRUE(wait_for_message(wm, "_NET_ACTIVE_WINDOW")) << program.output();
  const std::vector<MainWindow> windows = titled_windows();
  ASSERT_EQ(windows.size(), 1u);
  const MainWindow& window = windows[0];
  zuda_x11::testing::XTestInput input;
  const auto click = [&](const geometry::Bounds<geometry::Pixels>& target) {
    input.move_pointer(window.x + static_cast<int>((target.origin.x + target.size.width / 2.0f).value),
                       window.y + static_cast<int>((target.origin.y + target.size.height / 2.0f).value));
    input.click(1);
  };
  click(*sidebar_button);
  const WindowRead slid = wait_for_window_pixels(window.id, "restarted-sidebar", [&](const zuda_gl::RgbaImage& image) {
    return shows_the_same_in(image, sidebar_open, *entry);
  });
  ASSERT_TRUE(slid.shows) << "the open sidebar never showed the conversation's entry as it did in process";
  click(*entry);
  // The pointer rests near the bottom-left corner, over nothing that hovers.
  input.move_pointer(window.x + 12, window.y + window.height - 12);
  EXPECT_TRUE(window_matches_reference(window.id, "restarted_after_kill"));
  type_ctrl("q");
  EXPECT_EQ(program.wait(), 0) << program.output();
}

// The child of the scenario above: a message sent to the local LM Studio
// model, then the loop served until the parent kills the process.
TEST(CrashSafety, DISABLED_SendsAMessageAndServesUntilKilled) {
  AppInProcess program;
  ASSERT_TRUE(open_new_conversation(program));
  ASSERT_TRUE(choose_model(program, "qwen3-8b"));
  ASSERT_TRUE(write_in_input(program, kQuestion));
  press_enter();
  program.serve_until("the kill", [](zuda::AppManager&) { return false; });
}

}  // namespace
}  // namespace lomira_ai_chat::tests
