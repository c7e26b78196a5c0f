#pragma once

// ClickEvent: what an element's click listeners receive. A mouse click is a
// left press over the element and the release that ended it over the
// element; a keyboard click is Enter or Space pressed and released on the
// focused element, with the bounds its hitbox had when it was painted.

#include <cstddef>
#include <cstdint>
#include <variant>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda/mouse/mouse_event.h"

namespace zuda::mouse {

struct MouseClickEvent {
  MouseDownEvent down;
  MouseUpEvent up;

  friend bool operator==(const MouseClickEvent&, const MouseClickEvent&) = default;
};

enum class KeyboardButton : std::uint8_t { Enter, Space };

struct KeyboardClickEvent {
  KeyboardButton button = KeyboardButton::Enter;
  geometry::Bounds<geometry::Pixels> bounds{};

  friend bool operator==(const KeyboardClickEvent&, const KeyboardClickEvent&) = default;
};

struct ClickEvent {
  std::variant<MouseClickEvent, KeyboardClickEvent> kind;

  // The press's click count for a mouse click, 1 for a keyboard click.
  std::size_t click_count() const {
    if (const auto* mouse = std::get_if<MouseClickEvent>(&kind)) return mouse->down.click_count;
    return 1;
  }
  bool is_keyboard() const { return std::holds_alternative<KeyboardClickEvent>(kind); }

  friend bool operator==(const ClickEvent&, const ClickEvent&) = default;
};

}  // namespace zuda::mouse
