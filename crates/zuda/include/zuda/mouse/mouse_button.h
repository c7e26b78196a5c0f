#pragma once

#include <optional>

namespace zuda::mouse {

// The platform's button numbers 0 to 4, in order; it ignores other buttons.
enum class MouseButton { Left, Right, Middle, Back, Forward };

constexpr bool is_right(MouseButton button) { return button == MouseButton::Right; }
// True exactly when a button is present and it is the left one.
constexpr bool is_left(std::optional<MouseButton> button) { return button == MouseButton::Left; }

}  // namespace zuda::mouse
