#pragma once

// XConnection: the platform's one connection to the X server.
//
// It is opened with Xlib, because the input methods (XIM) need an Xlib
// display, and everything else goes through the same connection's xcb side
// (XGetXCBConnection): requests, replies and extensions. Xlib keeps reading
// events from the socket into its own queue, so its owner
//   - watches fd() in the main loop and calls drain() when it is readable,
//   - and calls drain() again before the loop waits (LinuxDispatcher::
//     before_wait): a round trip made during the turn may have queued events
//     that will not make the socket readable again.
// drain() hands every event to the event handler (whose owner gives the
// input method its turn first).
//
// Errors: X protocol errors are logged, never fatal. A lost server is not
// fatal either: the connection is marked lost and drain() fails from then
// on; the owner ends its loop.
//
// Threads: the main thread only.

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "atoms.h"
#include "xstd/error.h"

// Xlib's display and event, declared here so that its macros (None, Status,
// Success…) stay out of every header that includes this one.
struct _XDisplay;
union _XEvent;

namespace zuda_x11 {

class XConnection {
 public:
  using EventHandler = std::function<void(_XEvent&)>;

  // Opens the display DISPLAY names. The error says why it failed ("DISPLAY
  // is not set", or that nothing answers at that display).
  static xstd::Result<std::unique_ptr<XConnection>> open();

  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  ~XConnection();

  _XDisplay* display() const { return display_; }
  xcb_connection_t* xcb() const { return xcb_; }
  int fd() const { return xcb_get_file_descriptor(xcb_); }
  xcb_screen_t* screen() const { return screen_; }
  xcb_window_t root() const { return screen_->root; }
  const Atoms& atoms() const { return atoms_; }

  // Receives every event; replaces the one before.
  void set_event_handler(EventHandler handler) { on_event_ = std::move(handler); }

  // Reads what the server sent and handles everything Xlib holds, until
  // its queue is empty; flushes the requests made meanwhile. Fails once the
  // server is gone: "lost the connection to the X server".
  xstd::Result<void> drain();
  // Sends the requests made so far.
  void flush();
  bool lost() const { return lost_; }

  // Whether a window manager runs and lists `atom` in _NET_SUPPORTED.
  bool window_manager_supports(xcb_atom_t atom) const;
  // Whether a compositing manager runs on the screen.
  bool compositor_running() const;

  // A window property of 8-bit items of `type` (text): empty when the
  // window lacks it.
  std::string text_property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const;
  // A window property of 32-bit items (atoms, windows, cardinals): none when
  // the window lacks it or it has another format.
  std::optional<std::vector<std::uint32_t>> cardinal_property(xcb_window_t window, xcb_atom_t property) const;

 private:
  struct Private {};

 public:
  XConnection(Private, _XDisplay* display);

 private:
  static void on_lost(_XDisplay* display, void* self);

  _XDisplay* display_;
  xcb_connection_t* xcb_;
  xcb_screen_t* screen_ = nullptr;
  Atoms atoms_;
  EventHandler on_event_;
  bool lost_ = false;
};

}  // namespace zuda_x11
