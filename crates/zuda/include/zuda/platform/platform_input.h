#pragma once

// What the native side hands a window as input, and what the window answers.
// Keyboard events only for now; pointer and file-drop events join them with
// pointer dispatch.

#include "zuda/keyboard/key_event.h"

namespace zuda::platform {

using PlatformInput = keyboard::KeyInput;

struct DispatchEventResult {
  bool propagate = true;  // nothing consumed the event (the system may type it)
  bool default_prevented = false;

  friend bool operator==(const DispatchEventResult&, const DispatchEventResult&) = default;
};

}  // namespace zuda::platform
