// The chat window by Tab alone: on each page the focus visits every enabled
// control once, in reading order, and comes back round to the first.

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "chat_window_support.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "operations_support.h"
#include "zuda/focus/focus_id.h"
#include "zuda/testing/element_locator.h"

namespace lomira_ai_chat::ai_chat {
namespace {

using testing_support::ChatWindowScene;
using tests::execute;
using tests::run;
using zuda::App;

// Conversations an earlier run stored, named `names` in order.
ChatWindowScene::Seed stored(std::vector<std::string> names) {
  return [names = std::move(names)](testing::ChatApp& f) {
    std::vector<std::string> statements;
    for (const std::string& name : names) statements.push_back("INSERT INTO conversations (name) VALUES ('" + name + "')");
    run(f, execute(std::move(statements)));
  };
}

// The focused control's name: the last id of its path, or the name of the
// text input whose handle has the focus; "" with nothing focused.
std::string focused_name(ChatWindowScene& w) {
  return w.in_window([&](zuda::window::Window& window, App& app) -> std::string {
    const auto focused = window.focused();
    if (!focused) return "";
    const xai_chat::AIChatWindowState& state = w.state->read(app);
    const std::map<std::string, zuda::focus::FocusId> inputs = {
        {"Input", state.conversation_input_text_area.read(app).focus_handle().focus_id()},
        {"Search",
         w.view->read(app).sidebar.read(app).search_text_field.read(app).state()->borrow()->focus_handle.focus_id()},
    };
    for (const auto& [name, id] : inputs) {
      if (id == *focused) return name;
    }
    const std::vector<zuda::element::ElementId> ids = zuda::testing::focused_element_ids(window);
    if (ids.empty()) return "?";
    // A list's entry (an integer id) is named by the element around it.
    const bool numbered = ids.back().debug_text().starts_with("Integer") && ids.size() >= 2;
    std::string name = (numbered ? ids[ids.size() - 2] : ids.back()).debug_text();
    if (name.starts_with("Name(\"") && name.ends_with("\")")) name = name.substr(6, name.size() - 8);
    return name;
  });
}

// The names Tab visits from nothing focused until the focus comes back to
// the first one.
std::vector<std::string> tab_round(ChatWindowScene& w) {
  std::vector<std::string> visited;
  for (int presses = 0; presses < 80; ++presses) {
    w.key("tab");
    std::string name = focused_name(w);
    if (!visited.empty() && name == visited.front()) return visited;
    visited.push_back(std::move(name));
  }
  ADD_FAILURE() << "Tab did not come back round: " << fmt::format("{}", fmt::join(visited, ", "));
  return visited;
}

TEST(TabOrder, Print) {
  ChatWindowScene w(stored({"Alpha", "Beta"}));
  fmt::print("welcome: {}\n", fmt::join(tab_round(w), ", "));
  w.click({"Sidebar"});
  ASSERT_TRUE(w.serve_until([&] { return w.shown({zuda::element::ElementId(std::string("ConversationPreviewButton-2"))}); }));
  fmt::print("sidebar: {}\n", fmt::join(tab_round(w), ", "));
  w.click({"Start Conversation"});
  fmt::print("new: {}\n", fmt::join(tab_round(w), ", "));
}

}  // namespace
}  // namespace lomira_ai_chat::ai_chat
