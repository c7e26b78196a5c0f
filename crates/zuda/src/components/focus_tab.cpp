/*
 * Binds tab and shift-tab to their actions and provides the functions that move a window's focus
 * forward and back. Initialisation registers the key bindings and nothing else, so the actions
 * need handlers that call those functions.
 */
#include "zuda/components/focus_tab.h"

#include <string_view>

#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/window/window.h"

namespace zuda::components::focus_tab {
namespace {

constexpr std::string_view kFocusTabLogTarget = "zuda::components::focus_tab::focus_tab";

}  // namespace

std::vector<keymap::KeyBinding> key_bindings() {
  std::vector<keymap::KeyBinding> bindings;
  bindings.emplace_back("tab", Tab{});
  bindings.emplace_back("shift-tab", ShiftTab{});
  return bindings;
}

void init_focus_tab(app::App& app) { app.add_key_bindings(key_bindings()); }

void tab(window::Window& window) {
  XLOG_DEBUG_T(kFocusTabLogTarget, "tab");
  window.focus_next();
}

void shift_tab(window::Window& window) {
  XLOG_DEBUG_T(kFocusTabLogTarget, "shift_tab");
  window.focus_prev();
}

}  // namespace zuda::components::focus_tab
