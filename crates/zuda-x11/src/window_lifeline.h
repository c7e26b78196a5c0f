#pragma once

// WindowLifeline: what a window's input event may outlive.
//
// The application may close, and so drop, a window while it handles one of
// its input events (a close button, a key binding that closes). The input
// slot must still be there for the callback to go back into, and the code
// that delivered the event must learn that the window is gone before it
// touches the window again. Every input event of an X11 window is delivered
// through deliver_input for that reason.

#include <memory>
#include <optional>

#include "zuda/platform/callback_slot.h"
#include "zuda/platform/platform_input.h"

namespace zuda_x11 {

struct WindowLifeline {
  zuda::platform::WindowCallback<zuda::platform::DispatchEventResult(zuda::platform::PlatformInput)> input;
  // Cleared by the window as it goes.
  bool alive = true;
};

struct InputDelivered {
  // None when no input callback ran.
  std::optional<zuda::platform::DispatchEventResult> answer;
  // False when the window went during the call: the caller touches nothing of it after.
  bool window_alive = true;
};

inline InputDelivered deliver_input(const std::shared_ptr<WindowLifeline>& lifeline,
                                    zuda::platform::PlatformInput input) {
  // A copy held for the call: `lifeline` itself may be a member of the window.
  const std::shared_ptr<WindowLifeline> held = lifeline;
  std::optional<zuda::platform::DispatchEventResult> answer = held->input.call(std::move(input));
  return {.answer = answer, .window_alive = held->alive};
}

}  // namespace zuda_x11
