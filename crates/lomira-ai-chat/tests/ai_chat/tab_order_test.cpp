// The chat window by Tab alone: on each page the focus visits every enabled
// control once, in reading order (the title bar, the toasts below it, the
// sidebar, then the page), and comes back round to the first.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "chat_window_support.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "operations_support.h"
#include "tab_round.h"
#include "zuda/focus/focus_id.h"

namespace lomira_ai_chat::ai_chat {
namespace {

using testing_support::ChatWindowScene;
using tests::execute;
using tests::run;
using zuda::App;

zuda::element::ElementId entry(int id) {
  return zuda::element::ElementId(std::string("ConversationPreviewButton-") + std::to_string(id));
}

std::vector<std::string> tab_round(ChatWindowScene& w) {
  return tests::tab_round([&] { w.key("tab"); },
                          [&] {
                            return w.in_window([&](zuda::window::Window& window, App& app) {
                              const xai_chat::AIChatWindowState& state = w.state->read(app);
                              const auto& sidebar = w.view->read(app).sidebar.read(app);
                              const std::map<zuda::focus::FocusId, std::string> inputs = {
                                  {state.conversation_input_text_area.read(app).focus_handle().focus_id(), "Input"},
                                  {sidebar.search_text_field.read(app).state()->borrow()->focus_handle.focus_id(),
                                   "Search"},
                              };
                              return tests::focused_control(window, inputs);
                            });
                          });
}

// Two stored conversations; the first has three threads, each a question
// and its answer.
void seed(testing::ChatApp& f) {
  std::vector<std::string> statements = {"INSERT INTO conversations (name) VALUES ('Trio')",
                                         "INSERT INTO conversations (name) VALUES ('Solo')"};
  for (int thread = 1; thread <= 3; ++thread) {
    statements.push_back("INSERT INTO threads (conversation_id, provider_id, model_id) VALUES (1, 'lm-studio', 'm')");
    const std::string id = std::to_string(thread);
    statements.push_back("INSERT INTO messages (thread_id, role, content) VALUES (" + id + ", 'User', '\"Hi\"')");
    statements.push_back("INSERT INTO messages (thread_id, role, content) VALUES (" + id + ", 'Assistant', '\"Hello\"')");
  }
  run(f, execute(std::move(statements)));
}

// The sidebar slides open until the second conversation's entry is at full width.
void slide_sidebar_open(ChatWindowScene& w) {
  w.click({"Sidebar"});
  ASSERT_TRUE(w.serve_until([&] {
    return w.shown({entry(2), std::size_t{2}}) && w.bounds({entry(2), std::size_t{2}})->size.width.value >= 260.0f;
  }));
}

// The title bar's buttons before the page's own, and the sidebar's.
const std::vector<std::string> kBar = {"Sidebar", "NewConversation", "ThemeMode", "Settings"};
const std::vector<std::string> kSidebar = {"Search", "ConversationPreviewButton-2", "ConversationPreviewButton-1"};

std::vector<std::string> join(const std::vector<std::vector<std::string>>& parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// From nothing focused, as a user who has not pressed a key yet.
std::vector<std::string> tab_round_from_nothing(ChatWindowScene& w) {
  w.in_window([](zuda::window::Window& window, App&) {
    window.blur();
    return 0;
  });
  w.settle();
  return tab_round(w);
}

TEST(TabOrder, TheWelcomePageWithTheSidebarClosedAndOpen) {
  ChatWindowScene w(seed);
  const std::vector<std::string> links = {"Start Conversation", "Open Settings"};
  EXPECT_THAT(tab_round_from_nothing(w), ::testing::ElementsAreArray(join({kBar, links})))
      << "a closed sidebar takes no tab stop";
  slide_sidebar_open(w);
  EXPECT_THAT(tab_round_from_nothing(w), ::testing::ElementsAreArray(join({kBar, kSidebar, links})));
}

TEST(TabOrder, ANewConversationReachesEveryControlOfItsInput) {
  ChatWindowScene w(seed);
  slide_sidebar_open(w);
  w.click({"Start Conversation"});
  // The disabled screen capture takes no stop.
  EXPECT_THAT(tab_round_from_nothing(w),
              ::testing::ElementsAreArray(join({{"Sidebar", "NewConversation", "CreateConversationAndThreads",
                                                 "ThemeMode", "Settings"},
                                                kSidebar,
                                                {"TemporaryConversationButton", "Attachment", "Input",
                                                 "ProviderModelSelectTrigger", "EditThread", "QuickPrompt",
                                                 "WebSearch", "Send"}})));
}

TEST(TabOrder, AConversationWithThreeThreadsReachesEveryMessageAction) {
  ChatWindowScene w(seed);
  slide_sidebar_open(w);
  w.click({entry(1), std::size_t{1}});
  ASSERT_TRUE(w.serve_until([&] { return w.shown({"RegenerateMessage"}); }));
  // Each lane: its reply's actions, then the lane's own at its bottom.
  const std::vector<std::string> lane = {"CopyMessage",       "BookmarkMessage", "EditMessage", "SpeakMessage",
                                         "MessageStats",      "RegenerateMessage", "Delete",    "EditThread",
                                         "DeleteThread"};
  EXPECT_THAT(tab_round_from_nothing(w),
              ::testing::ElementsAreArray(join({{"Sidebar", "NewConversation", "DeleteConversation", "ThemeMode",
                                                 "Settings"},
                                                kSidebar,
                                                lane,
                                                lane,
                                                lane,
                                                {"TemporaryConversationButton", "Attachment", "Input", "QuickPrompt",
                                                 "WebSearch", "Send"}})));
}

}  // namespace
}  // namespace lomira_ai_chat::ai_chat
