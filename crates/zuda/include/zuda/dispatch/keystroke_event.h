#pragma once

#include <vector>

#include "zuda/action/action.h"
#include "zuda/keyboard/keystroke.h"
#include "zuda/keymap/key_context.h"

namespace zuda::dispatch {

// A keystroke as the application's interceptors and a window's keystroke
// observers see it: the action it triggered (none for interceptors, which
// run before any binding), and the key contexts it was typed under, root first.
struct KeystrokeEvent {
  keyboard::Keystroke keystroke;
  action::BoxedAction action;
  std::vector<keymap::KeyContext> context_stack;
};

}  // namespace zuda::dispatch
