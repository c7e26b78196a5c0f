#pragma once

// A window by Tab alone: the controls the focus visits, by name, from
// nothing focused until it comes back round to the first.
//
//   const std::vector<std::string> visited = tab_round(press_tab, focused);
//
// A control is named by the last id of its path ("Send"), an entry of a
// list by the id around its number ("ConversationPreviewButton-2"); a text
// input, whose handle its owner gives it, by the name the test gives its
// handle, else "text input".

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "zuda/element/element_id.h"
#include "zuda/focus/focus_id.h"
#include "zuda/testing/element_locator.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::tests {

inline std::string bare_id(const zuda::element::ElementId& id) {
  std::string text = id.debug_text();
  if (text.starts_with("Name(\"") && text.ends_with("\")")) return text.substr(6, text.size() - 8);
  // A keyed element ("ThemeMode", 0) by its name.
  if (text.starts_with("NamedInteger(\"")) return text.substr(14, text.find('"', 14) - 14);
  return text;
}

inline std::string focused_control(const zuda::window::Window& window,
                                   const std::map<zuda::focus::FocusId, std::string>& inputs = {}) {
  const std::optional<zuda::focus::FocusId> focused = window.focused();
  if (!focused) return "";
  if (const auto input = inputs.find(*focused); input != inputs.end()) return input->second;
  const std::vector<zuda::element::ElementId> ids = zuda::testing::focused_element_ids(window);
  if (ids.empty()) return "text input";
  const bool numbered = ids.back().debug_text().starts_with("Integer") && ids.size() >= 2;
  return bare_id(numbered ? ids[ids.size() - 2] : ids.back());
}

inline std::vector<std::string> tab_round(const std::function<void()>& press_tab,
                                          const std::function<std::string()>& focused) {
  std::vector<std::string> visited;
  for (int presses = 0; presses < 100; ++presses) {
    press_tab();
    std::string name = focused();
    if (!visited.empty() && name == visited.front()) return visited;
    visited.push_back(std::move(name));
  }
  ADD_FAILURE() << "Tab did not come back round: " << fmt::format("{}", fmt::join(visited, ", "));
  return visited;
}

}  // namespace lomira_ai_chat::tests
