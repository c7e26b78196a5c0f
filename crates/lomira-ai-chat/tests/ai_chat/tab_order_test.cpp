// The chat window by Tab alone: on each page the focus visits every enabled
// control once, in reading order (the title bar, the toasts below it, the
// sidebar, then the page), and comes back round to the first.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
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
// and its answer, one of them holding a code block.
void seed(testing::ChatApp& f) {
  std::vector<std::string> statements = {"INSERT INTO conversations (name) VALUES ('Trio')",
                                         "INSERT INTO conversations (name) VALUES ('Solo')"};
  for (int thread = 1; thread <= 3; ++thread) {
    statements.push_back("INSERT INTO threads (conversation_id, provider_id, model_id) VALUES (1, 'lm-studio', 'm')");
    const std::string id = std::to_string(thread);
    statements.push_back("INSERT INTO messages (thread_id, role, content) VALUES (" + id + ", 'User', '\"Hi\"')");
    const std::string answer = thread == 2 ? R"("Here:\n\n```\nx = 1\n```\n")" : R"("Hello")";
    statements.push_back("INSERT INTO messages (thread_id, role, content) VALUES (" + id + ", 'Assistant', '" +
                         answer + "')");
  }
  run(f, execute(std::move(statements)));
}

void open_sidebar(ChatWindowScene& w) {
  w.click({"Sidebar"});
  ASSERT_TRUE(w.serve_until([&] {
    return w.shown({entry(2), std::size_t{2}}) && w.bounds({entry(2), std::size_t{2}})->size.width.value >= 260.0f;
  }));
}

TEST(TabOrder, EachPageOfTheChatWindowInReadingOrder) {
  const std::vector<std::string> bar = {"Sidebar", "NewConversation", "ThemeMode", "Settings"};
  const std::vector<std::string> sidebar = {"Search", "ConversationPreviewButton-2", "ConversationPreviewButton-1"};
  const auto join = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  struct Page {
    const char* name;
    std::function<void(ChatWindowScene&)> open;
    std::vector<std::string> expected;
  };
  const std::vector<Page> pages = {
      {"welcome, the sidebar closed", [](ChatWindowScene&) {},
       join({bar, {"Start Conversation", "Open Settings"}})},
      {"welcome, the sidebar open", [](ChatWindowScene& w) { open_sidebar(w); },
       join({bar, sidebar, {"Start Conversation", "Open Settings"}})},
      {"new conversation",
       [](ChatWindowScene& w) {
         open_sidebar(w);
         w.click({"Start Conversation"});
       },
       join({bar, sidebar, {}})},
      {"a conversation with three threads",
       [](ChatWindowScene& w) {
         open_sidebar(w);
         w.click({entry(1), std::size_t{1}});
         ASSERT_TRUE(w.serve_until([&] { return w.shown({"RegenerateMessage"}); }));
       },
       join({bar, sidebar, {}})},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    ChatWindowScene w(seed);
    page.open(w);
    if (::testing::Test::HasFatalFailure()) return;
    // From nothing focused, as a user who has not yet pressed a key.
    w.in_window([](zuda::window::Window& window, App&) {
      window.blur();
      return 0;
    });
    w.settle();
    EXPECT_THAT(tab_round(w), ::testing::ElementsAreArray(page.expected));
  }
}

}  // namespace
}  // namespace lomira_ai_chat::ai_chat
