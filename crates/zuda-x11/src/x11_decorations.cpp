// X11Window's decorations and the moves and resizes it hands to the window
// manager.
//
// A window draws its own frame (client decorations) when it has no title
// bar, when its title bar is one the content runs under, or when the
// application asks for it; the window manager is then asked for no frame
// (_MOTIF_WM_HINTS). Its edges count as tiled where the window manager has
// maximized it, so the frame drawn leaves them square.
//
// Moves and resizes go to the window manager (_NET_WM_MOVERESIZE), which
// follows the pointer while the button stays held; only when it says it
// supports them. A move is made once per press, and only for a press that
// began on the title bar's drag area: a text selection dragged over the
// title bar never moves the window.

#include <algorithm>

#include "x11_window.h"

namespace zuda_x11 {

using zuda::windowing::ResizeEdge;
using zuda::windowing::WindowControlArea;

namespace {

// _NET_WM_MOVERESIZE's directions.
constexpr std::uint32_t kMove = 8;

std::uint32_t direction_of(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::TopLeft:
      return 0;
    case ResizeEdge::Top:
      return 1;
    case ResizeEdge::TopRight:
      return 2;
    case ResizeEdge::Right:
      return 3;
    case ResizeEdge::BottomRight:
      return 4;
    case ResizeEdge::Bottom:
      return 5;
    case ResizeEdge::BottomLeft:
      return 6;
    case ResizeEdge::Left:
      return 7;
  }
  return 0;
}

}  // namespace

void X11Window::request_decorations(zuda::windowing::WindowDecorations decorations) {
  const bool client = own_title_bar_ || decorations == zuda::windowing::WindowDecorations::Client;
  if (client == client_decorations_) return;
  client_decorations_ = client;
  native_.set_decorated(!client);
  session_->connection().flush();
}

zuda::windowing::Decorations X11Window::window_decorations() const {
  if (!client_decorations_) return zuda::windowing::Decorations::server();
  const bool vertical = wm_state_.fullscreen || wm_state_.maximized_vertically;
  const bool horizontal = wm_state_.fullscreen || wm_state_.maximized_horizontally;
  return zuda::windowing::Decorations::client(
      {.top = vertical, .left = horizontal, .right = horizontal, .bottom = vertical});
}

void X11Window::start_window_move() {
  if (pointer_.pressed == 0 || pointer_.press_area != WindowControlArea::Drag || pointer_.move_started) return;
  pointer_.move_started = true;
  hand_pointer_to_window_manager(kMove);
}

void X11Window::start_window_resize(ResizeEdge edge) {
  if (pointer_.pressed == 0) return;
  hand_pointer_to_window_manager(direction_of(edge));
}

void X11Window::hand_pointer_to_window_manager(std::uint32_t direction) {
  if (!session_->connection().window_manager_supports(session_->connection().atoms().net_wm_moveresize)) return;
  repeater_.stop();
  // The window manager takes the pointer from here; our implicit grab would keep it.
  xcb_ungrab_pointer(session_->connection().xcb(), XCB_CURRENT_TIME);
  native_.move_resize(pointer_.root_x, pointer_.root_y, direction, pointer_.pressed);
  session_->connection().flush();
}

}  // namespace zuda_x11
