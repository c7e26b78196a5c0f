#pragma once

// The pointer events a window receives from its native window: presses,
// releases, moves, the pointer leaving the window, wheel and trackpad
// scrolls, and files dragged in from other applications. Positions are in
// window coordinates (logical pixels, origin top left).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "zuda/keyboard/modifiers.h"
#include "zuda/mouse/external_paths.h"
#include "zuda/mouse/mouse_button.h"
#include "zuda/mouse/scroll_delta.h"

namespace zuda::mouse {

using Position = geometry::Point<geometry::Pixels>;

struct MouseDownEvent {
  MouseButton button = MouseButton::Left;
  Position position{};
  keyboard::Modifiers modifiers{};
  std::size_t click_count = 0;
  // The press also activated the window.
  bool first_mouse = false;

  friend bool operator==(const MouseDownEvent&, const MouseDownEvent&) = default;
};

struct MouseUpEvent {
  MouseButton button = MouseButton::Left;
  Position position{};
  keyboard::Modifiers modifiers{};
  std::size_t click_count = 0;

  friend bool operator==(const MouseUpEvent&, const MouseUpEvent&) = default;
};

struct MouseMoveEvent {
  Position position{};
  // The button held while dragging, none for a plain move.
  std::optional<MouseButton> pressed_button;
  keyboard::Modifiers modifiers{};

  friend bool operator==(const MouseMoveEvent&, const MouseMoveEvent&) = default;
};

// The pointer left the window's content.
struct MouseExitEvent {
  Position position{};
  std::optional<MouseButton> pressed_button;
  keyboard::Modifiers modifiers{};

  friend bool operator==(const MouseExitEvent&, const MouseExitEvent&) = default;
};

// Where a trackpad gesture stands; a wheel reports Moved.
enum class TouchPhase : std::uint8_t { Started, Moved, Ended };

struct ScrollWheelEvent {
  Position position{};
  ScrollDelta delta{ScrollDelta::Pixels{}};
  keyboard::Modifiers modifiers{};
  TouchPhase touch_phase = TouchPhase::Moved;

  friend bool operator==(const ScrollWheelEvent&, const ScrollWheelEvent&) = default;
};

// Files dragged over the window from another application: they enter (with
// their paths), move over it, are dropped on it, or leave it.
struct FileDropEvent {
  struct Entered {
    Position position{};
    ExternalPaths paths;
    friend bool operator==(const Entered&, const Entered&) = default;
  };
  struct Updated {
    Position position{};
    friend bool operator==(const Updated&, const Updated&) = default;
  };
  struct Dropped {
    Position position{};
    friend bool operator==(const Dropped&, const Dropped&) = default;
  };
  struct Exited {
    friend bool operator==(const Exited&, const Exited&) = default;
  };

  using Kind = std::variant<Entered, Updated, Dropped, Exited>;
  Kind kind;

  friend bool operator==(const FileDropEvent&, const FileDropEvent&) = default;
};

}  // namespace zuda::mouse
