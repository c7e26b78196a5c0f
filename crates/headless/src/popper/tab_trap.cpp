/*
 * Binds Tab and Shift+Tab on a panel so that they move the focus forwards and backwards within one
 * focus scope.
 */
#include "headless/popper/tab_trap.h"

#include "zuda/components/focus_tab.h"
#include "zuda/window/window.h"

namespace headless::popper {

void keep_tab_focus_inside(zuda::components::Interactivity& panel, zuda::focus::FocusId scope) {
  namespace focus_tab = zuda::components::focus_tab;
  // The scope id is captured by value, since the handlers run long after this call has returned.
  panel.on_action<focus_tab::Tab>(
      [scope](const focus_tab::Tab&, zuda::window::Window& window, zuda::app::App&) { window.focus_next_within(scope); });
  panel.on_action<focus_tab::ShiftTab>([scope](const focus_tab::ShiftTab&, zuda::window::Window& window,
                                               zuda::app::App&) { window.focus_prev_within(scope); });
}

}  // namespace headless::popper
