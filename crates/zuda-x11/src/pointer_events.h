#pragma once

// What X11's pointer events mean to a window, as plain functions of their
// fields (the core protocol's button numbers and key-and-button state mask),
// so the window's event handling and the tests share one table:
//
//   button 1, 2, 3      left, middle, right
//   button 8, 9         back, forward
//   button 4, 5, 6, 7   one wheel line up, down, left, right (presses only;
//                       up and left count positive, as on every platform)
//   anything else       nothing
//
// Modifiers come from the state mask: Control, Mod1 (Alt), Shift, and Mod4
// (Super) as the platform modifier; no key sets `function` on X11.

#include <cstdint>
#include <optional>

#include "zuda/keyboard/modifiers.h"
#include "zuda/mouse/mouse_button.h"
#include "zuda/mouse/scroll_delta.h"

namespace zuda_x11 {

// The mouse button an X button number names, if it is one.
std::optional<zuda::mouse::MouseButton> mouse_button(std::uint32_t button);

// The wheel lines an X button number stands for, if it is a wheel button.
std::optional<zuda::mouse::ScrollDelta::Lines> wheel_lines(std::uint32_t button);

zuda::keyboard::Modifiers modifiers_of(std::uint32_t state);

// The button a move is made with, from the buttons the state says are held:
// left before right before middle (the side buttons have no state bit).
std::optional<zuda::mouse::MouseButton> held_button(std::uint32_t state);

}  // namespace zuda_x11
