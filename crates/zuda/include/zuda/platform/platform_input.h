#pragma once

// What the native side hands a window as input, and what the window answers.

#include <variant>

#include "zuda/keyboard/key_event.h"
#include "zuda/mouse/mouse_event.h"

namespace zuda::platform {

// One input event of a window, keyboard first, then pointer.
using PlatformInput =
    std::variant<keyboard::KeyDownEvent, keyboard::KeyUpEvent, keyboard::ModifiersChangedEvent, mouse::MouseDownEvent,
                 mouse::MouseUpEvent, mouse::MouseMoveEvent, mouse::MouseExitEvent, mouse::ScrollWheelEvent,
                 mouse::FileDropEvent>;

// Whether the event is a key down, a key up or a change of the modifiers.
constexpr bool is_keyboard_input(const PlatformInput& input) {
  return std::holds_alternative<keyboard::KeyDownEvent>(input) ||
         std::holds_alternative<keyboard::KeyUpEvent>(input) ||
         std::holds_alternative<keyboard::ModifiersChangedEvent>(input);
}

struct DispatchEventResult {
  bool propagate = true;  // nothing consumed the event (the system may type it)
  bool default_prevented = false;

  friend bool operator==(const DispatchEventResult&, const DispatchEventResult&) = default;
};

}  // namespace zuda::platform
