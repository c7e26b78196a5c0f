#pragma once

// The keyboard events a window receives from its native window.

#include <string>
#include <string_view>

#include "zuda/keyboard/keystroke.h"
#include "zuda/keyboard/modifiers.h"

namespace zuda::keyboard {

// A key went down; `is_held` when it is the system's auto-repeat.
//
// `text` is what the key types, as the platform's input method looked it up
// for this press (a dead key or a compose sequence before it shapes it), or
// empty when it types nothing. When no binding and no listener handles the
// key, the window types it into the focused input handler, in the same
// dispatch, unless it holds a control character (see types_text). Bindings
// never match on it: they match the keystroke, whose `key_text` is what the
// key types on its own.
struct KeyDownEvent {
  Keystroke keystroke;
  bool is_held = false;
  std::string text{};

  friend bool operator==(const KeyDownEvent&, const KeyDownEvent&) = default;
};

// Whether `text` is something to type: not empty and free of control
// characters (tab, enter, escape and backspace are keys, not text).
inline bool types_text(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  return !text.empty();
}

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
