#pragma once

// The keyboard events a window receives from its native window.

#include "zuda/keyboard/keystroke.h"
#include "zuda/keyboard/modifiers.h"

namespace zuda::keyboard {

// A key went down; `is_held` when it is the system's auto-repeat.
struct KeyDownEvent {
  Keystroke keystroke;
  bool is_held = false;

  friend bool operator==(const KeyDownEvent&, const KeyDownEvent&) = default;
};

// A key came up.
struct KeyUpEvent {
  Keystroke keystroke;

  friend bool operator==(const KeyUpEvent&, const KeyUpEvent&) = default;
};

// The held modifier keys changed.
struct ModifiersChangedEvent {
  Modifiers modifiers;
  bool capslock = false;

  friend bool operator==(const ModifiersChangedEvent&, const ModifiersChangedEvent&) = default;
};

}  // namespace zuda::keyboard
