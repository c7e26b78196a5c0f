// X11Window's pointer events (x11_pointer.h says what they become).

#include "pointer_events.h"
#include "x11_window.h"
// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>

namespace zuda_x11 {

using zuda::mouse::MouseButton;
using zuda::platform::PlatformInput;
using zuda::windowing::WindowControlArea;

namespace {

// Whether a newer move of the same window is already queued right behind this one.
bool superseded(Display* display, const XEvent& move) {
  if (XEventsQueued(display, QueuedAlready) == 0) return false;
  XEvent next;
  XPeekEvent(display, &next);
  return next.type == MotionNotify && next.xmotion.window == move.xmotion.window;
}

}  // namespace

bool X11Window::deliver(PlatformInput input) { return deliver_input(lifeline_, std::move(input)).window_alive; }

std::optional<WindowControlArea> X11Window::window_control_under_pointer() {
  return hit_test_.call().value_or(std::nullopt);
}

void X11Window::pointer_event(XEvent& event) {
  switch (event.type) {
    case ButtonPress:
      button_pressed(event);
      return;
    case ButtonRelease:
      button_released(event);
      return;
    case MotionNotify: {
      session_->cursors().pointer_moved();  // a pointer hidden until it moves comes back
      if (superseded(session_->connection().display(), event)) return;
      const XMotionEvent& motion = event.xmotion;
      pointer_.root_x = motion.x_root;
      pointer_.root_y = motion.y_root;
      const zuda::mouse::MouseMoveEvent move{.position = {logical(motion.x), logical(motion.y)},
                                             .pressed_button = held_button(motion.state),
                                             .modifiers = modifiers_of(motion.state)};
      if (!deliver(PlatformInput(move))) return;
      // Files dragged over the window: the drag's own positions keep it alive.
      if (!file_drag_active()) repeater_.moved(move);
      return;
    }
    case LeaveNotify: {
      session_->cursors().pointer_moved();
      const XCrossingEvent& crossing = event.xcrossing;
      // Into a window of our own inside this one: the pointer is still here.
      if (crossing.detail == NotifyInferior) return;
      repeater_.stop();
      deliver(PlatformInput(zuda::mouse::MouseExitEvent{.position = {logical(crossing.x), logical(crossing.y)},
                                                        .pressed_button = held_button(crossing.state),
                                                        .modifiers = modifiers_of(crossing.state)}));
      return;
    }
    default:
      return;
  }
}

void X11Window::button_pressed(const XEvent& event) {
  const XButtonEvent& press = event.xbutton;
  pointer_.root_x = press.x_root;
  pointer_.root_y = press.y_root;
  const zuda::mouse::Position position{logical(press.x), logical(press.y)};
  const zuda::keyboard::Modifiers modifiers = modifiers_of(press.state);
  if (const auto lines = wheel_lines(press.button)) {
    deliver(PlatformInput(zuda::mouse::ScrollWheelEvent{
        .position = position, .delta = *lines, .modifiers = modifiers, .touch_phase = zuda::mouse::TouchPhase::Moved}));
    return;
  }
  const std::optional<MouseButton> button = mouse_button(press.button);
  if (!button) return;
  // The press belongs to what it lands on, not to a composition in progress.
  keyboard_.end_composition();
  pointer_.pressed = press.button;
  const std::size_t click_count = pointer_.clicks.press(*button, position, static_cast<std::uint32_t>(press.time));
  // A press on a window that is not the active one is what activates it.
  const bool first_mouse = *button == MouseButton::Left && !focused_;
  if (!deliver(PlatformInput(zuda::mouse::MouseDownEvent{.button = *button,
                                                         .position = position,
                                                         .modifiers = modifiers,
                                                         .click_count = click_count,
                                                         .first_mouse = first_mouse}))) {
    return;
  }
  if (*button != MouseButton::Left) return;
  // Asked after the press reached the window, which hit-tests the frame at it.
  pointer_.press_area = window_control_under_pointer();
  pointer_.move_started = false;
  if (pointer_.press_area == WindowControlArea::Drag && click_count == 2) zoom();
}

void X11Window::button_released(const XEvent& event) {
  const XButtonEvent& release = event.xbutton;
  const std::optional<MouseButton> button = mouse_button(release.button);
  if (!button) return;  // wheel buttons were counted on their press
  if (release.button == pointer_.pressed) pointer_.pressed = 0;
  repeater_.stop();
  const std::optional<WindowControlArea> pressed_on =
      *button == MouseButton::Left ? std::exchange(pointer_.press_area, std::nullopt) : std::nullopt;
  if (!deliver(PlatformInput(zuda::mouse::MouseUpEvent{.button = *button,
                                                       .position = {logical(release.x), logical(release.y)},
                                                       .modifiers = modifiers_of(release.state),
                                                       .click_count = pointer_.clicks.release(*button)}))) {
    return;
  }
  // A window button acts when the press and the release were both on it.
  if (!pressed_on || *pressed_on == WindowControlArea::Drag) return;
  if (window_control_under_pointer() != pressed_on) return;
  switch (*pressed_on) {
    case WindowControlArea::Close:
      close_asked();  // may destroy this window: nothing after it
      return;
    case WindowControlArea::Max:
      zoom();
      return;
    case WindowControlArea::Min:
      minimize();
      return;
    case WindowControlArea::Drag:
      return;
  }
}

}  // namespace zuda_x11
