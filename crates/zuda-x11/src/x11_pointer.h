#pragma once

// The pointer as one X11Window follows it from event to event (the events
// themselves are handled in x11_pointer.cpp):
//
// - presses, releases, moves and the pointer leaving become MouseDown,
//   MouseUp, MouseMove and MouseExited in window coordinates and logical
//   pixels (pointer_events.h has the button table); wheel buttons become
//   ScrollWheel lines; consecutive moves are compressed to the latest, never
//   across another event;
// - presses are counted (click_counter.h); a left press on a window that is
//   not the active one carries first_mouse; a control-click stays a left
//   click;
// - a move with a button held arms the held-button repeater, which any
//   release, the pointer leaving or a window move stops;
// - on a left press the window's hit test names the window control under
//   it: a release over the same close, maximise or minimise control performs
//   it, a double press on the drag area toggles maximized, and only a press
//   that began on the drag area may start a window move, once.

#include <cstdint>
#include <optional>

#include "click_counter.h"
#include "zuda/windowing/window_control_area.h"

namespace zuda_x11 {

struct PointerState {
  ClickCounter clicks;
  // Where the pointer was last seen, on the root in device pixels: where the
  // window manager's move and resize requests start.
  std::int32_t root_x = 0;
  std::int32_t root_y = 0;
  // The X button of the press in progress; 0 when none is held.
  std::uint32_t pressed = 0;
  // The window control under the left press in progress.
  std::optional<zuda::windowing::WindowControlArea> press_area;
  // The press in progress has asked the window manager for a move.
  bool move_started = false;
};

}  // namespace zuda_x11
