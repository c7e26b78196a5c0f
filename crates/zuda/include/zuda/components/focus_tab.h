#pragma once

// Tab navigation: "focus_tab::Tab" and "focus_tab::ShiftTab", bound to
// "tab" and "shift-tab" in every key context, move the focus to the
// window's next or previous tab stop, wrapping at the ends; with nothing
// focused, Tab focuses the first stop and Shift-Tab the last. The window
// root (window_root.h) runs the steps when the actions reach it in the
// bubble phase, so an element below it on the focus path that handles the
// action first (and so stops it) keeps the focus where it is.

#include <vector>

#include "zuda/action/action.h"
#include "zuda/Forward.h"
#include "zuda/keymap/key_binding.h"

namespace zuda::components::focus_tab {

ZUDA_ACTIONS(focus_tab, Tab, ShiftTab)

// "tab" → Tab and "shift-tab" → ShiftTab, with no context.
std::vector<keymap::KeyBinding> key_bindings();
// Adds the bindings to the application's keymap (which refreshes its windows).
void init_focus_tab(app::App& app);

// The steps, logged: focus the next (previous) tab stop of the last drawn frame.
void tab(window::Window& window);
void shift_tab(window::Window& window);

}  // namespace zuda::components::focus_tab
