#pragma once

// NativeWindow: one top-level X window of the platform and the requests that
// describe and change it, in device pixels and root coordinates. It knows
// nothing of the framework: X11Window keeps one and turns the framework's
// operations into these.
//
// What it tells the window manager when it is made:
//   - WM_PROTOCOLS: WM_DELETE_WINDOW (the close button) and _NET_WM_PING
//     (answered by answer_ping, so the manager does not think us hung);
//   - _NET_WM_PID, and WM_CLIENT_MACHINE which gives it meaning;
//   - whether it draws the frame (_MOTIF_WM_HINTS), or the application does;
//   - _NET_WM_WINDOW_TYPE: normal, or popup menu for pop-ups, which also
//     refuse the keyboard (WM_HINTS input false);
//   - WM_NORMAL_HINTS: the asked-for position, the minimum size, and a
//     fixed size when the window cannot be resized.
// The window is not mapped by create(); map() shows it.
//
// Threads: the main thread, over the platform's connection.

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window_surface.h"
#include "xstd/error.h"

namespace zuda_x11 {

class XConnection;

struct NativeWindowOptions {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  WindowVisual visual;
  bool popup = false;
  bool resizable = true;
  // The window manager draws the frame and the title bar.
  bool decorated = false;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> min_size;
};

// _NET_WM_STATE's actions.
enum class StateChange : std::uint32_t { Remove = 0, Add = 1, Toggle = 2 };

class NativeWindow {
 public:
  // The 32-bit data of a client message.
  using Message = std::array<std::uint32_t, 5>;

  struct Geometry {
    std::int32_t x = 0;  // of the top-left corner, on the root window
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const Geometry&, const Geometry&) = default;
  };

  static xstd::Result<NativeWindow> create(XConnection& connection, const NativeWindowOptions& options);

  NativeWindow(NativeWindow&& other) noexcept;
  NativeWindow& operator=(NativeWindow&&) = delete;
  NativeWindow(const NativeWindow&) = delete;
  // Destroys the window.
  ~NativeWindow();

  xcb_window_t id() const { return window_; }

  void map();
  void unmap();

  // _NET_WM_NAME (UTF-8) and WM_NAME.
  void set_title(std::string_view title);
  // _NET_WM_NAME as the server holds it.
  std::string title() const;
  // WM_CLASS: the instance and class names both `app_id`.
  void set_app_id(std::string_view app_id);

  // Where the window is now (a round trip).
  Geometry geometry() const;
  void move(std::int32_t x, std::int32_t y);
  void resize(std::uint32_t width, std::uint32_t height);

  // The _NET_WM_STATE atoms the window manager set.
  std::vector<xcb_atom_t> states() const;
  bool has_state(xcb_atom_t state) const;
  // Asks the window manager to change one or two states.
  void change_states(StateChange change, xcb_atom_t first, xcb_atom_t second = XCB_ATOM_NONE);
  // Raises the window and asks for the keyboard: through the window manager
  // when one runs, else directly.
  void activate();
  // Asks the window manager to iconify the window.
  void iconify();
  // Tells the window manager whether to draw the window's frame
  // (_MOTIF_WM_HINTS); without, the application draws its own.
  void set_decorated(bool decorated);
  // Hands a move (direction 8) or a resize from an edge (0 top-left, then
  // clockwise to 7 left) over to the window manager, which follows the
  // pointer from the root position (x, y) while `button` stays held
  // (_NET_WM_MOVERESIZE). The caller releases its pointer grab first.
  void move_resize(std::int32_t x, std::int32_t y, std::uint32_t direction, std::uint32_t button);

  // Sends a _NET_WM_PING back to the root, as the manager expects.
  void answer_ping(const Message& ping);

 private:
  NativeWindow(XConnection& connection, xcb_window_t window) : connection_(&connection), window_(window) {}
  void send_to_root(xcb_window_t about, xcb_atom_t type, const Message& data);

  XConnection* connection_;
  xcb_window_t window_;
};

}  // namespace zuda_x11
