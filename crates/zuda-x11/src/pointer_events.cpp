/*
 * Translates the button numbers and state masks of X11 pointer events into the framework's mouse
 * and keyboard types, without keeping any state. A button number can be passed to both
 * mouse_button and wheel_lines: their cases do not overlap, so at most one of them gives a value.
 */
#include "pointer_events.h"

#include <xcb/xcb.h>

namespace zuda_x11 {

using zuda::mouse::MouseButton;

std::optional<MouseButton> mouse_button(std::uint32_t button) {
  switch (button) {
    case 1:
      return MouseButton::Left;
    case 2:
      return MouseButton::Middle;
    case 3:
      return MouseButton::Right;
    case 8:
      return MouseButton::Back;
    case 9:
      return MouseButton::Forward;
    default:
      return std::nullopt;
  }
}

std::optional<zuda::mouse::ScrollDelta::Lines> wheel_lines(std::uint32_t button) {
  switch (button) {
    case 4:
      return zuda::mouse::ScrollDelta::Lines{0.0f, 1.0f};
    case 5:
      return zuda::mouse::ScrollDelta::Lines{0.0f, -1.0f};
    case 6:
      return zuda::mouse::ScrollDelta::Lines{1.0f, 0.0f};
    case 7:
      return zuda::mouse::ScrollDelta::Lines{-1.0f, 0.0f};
    default:
      return std::nullopt;
  }
}

zuda::keyboard::Modifiers modifiers_of(std::uint32_t state) {
  // Bits not tested here, such as Caps Lock, are ignored.
  return {.control = (state & XCB_MOD_MASK_CONTROL) != 0,
          .alt = (state & XCB_MOD_MASK_1) != 0,
          .shift = (state & XCB_MOD_MASK_SHIFT) != 0,
          .platform = (state & XCB_MOD_MASK_4) != 0,
          .function = false};
}

std::optional<MouseButton> held_button(std::uint32_t state) {
  // The order of the tests decides when several bits are set: with buttons 1 and 3 both held, the
  // result is Left.
  if ((state & XCB_BUTTON_MASK_1) != 0) return MouseButton::Left;
  if ((state & XCB_BUTTON_MASK_3) != 0) return MouseButton::Right;
  if ((state & XCB_BUTTON_MASK_2) != 0) return MouseButton::Middle;
  return std::nullopt;
}

}  // namespace zuda_x11
