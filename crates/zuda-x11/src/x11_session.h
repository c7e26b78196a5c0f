#pragma once

// X11Session: what the Linux platform and its windows share once the display
// is open: the connection, the renderer's device on it (one EGL display made
// with EGL_PLATFORM_X11_KHR on the Xlib display) and the instance buffers
// every window's renderer shares, the visual windows are made with, the
// scale factor, the input method, and the open windows by X id, to which it
// routes what the input method leaves of the events.
//
// The input method opens a second after the session, or at the first key if
// that comes sooner: opening it is slow, and nothing needs it before a key.
//
// Life cycle: the platform opens it as it is made; every window holds it, so it
// goes once the platform and the last window have gone. Members are
// destroyed in reverse order: the device before the connection it lives on.
//
// Threads: the main thread only.

#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cursors.h"
#include "input_method.h"
#include "keyboard.h"
#include "monitors.h"
#include "selection.h"
#include "window_surface.h"
#include "x_connection.h"
#include "xstd/error.h"
#include "zuda/executor/foreground_executor.h"
#include "zuda/executor/dispatcher.h"
#include "zuda/future/task.h"
#include "zuda/windowing/window_appearance.h"
#include "zuda_gl/device.h"
#include "zuda_gl/instance_buffer_store.h"

namespace zuda_x11 {

class X11Display;
class X11Window;

class X11Session {
 public:
  // Makes the device on an open connection; the error says why none could
  // be made.
  static xstd::Result<std::shared_ptr<X11Session>> open(std::unique_ptr<XConnection> connection,
                                                        zuda::executor::ForegroundExecutor foreground,
                                                        std::shared_ptr<zuda::executor::PlatformDispatcher> dispatcher);

  XConnection& connection() const { return *connection_; }
  const std::shared_ptr<zuda_gl::Device>& device() const { return device_; }
  const std::shared_ptr<zuda_gl::InstanceBufferStore>& store() const { return store_; }
  const WindowVisual& visual() const { return visual_; }
  // What a window whose background shows through is made with, when the
  // server offers an ARGB visual for OpenGL (a compositor must also run).
  const std::optional<WindowTarget>& see_through() const { return see_through_; }
  float scale_factor() const { return scale_factor_; }
  const zuda::executor::ForegroundExecutor& foreground() const { return foreground_; }
  const std::shared_ptr<zuda::executor::PlatformDispatcher>& dispatcher() const { return dispatcher_; }
  Keyboard& keyboard() const { return *keyboard_; }
  InputMethod& input_method() const { return *input_method_; }
  // The clipboard, and the reader of drag-and-drop data.
  Selections& selections() const { return *selections_; }

  std::vector<Monitor> monitors() const { return read_monitors(*connection_); }
  std::shared_ptr<X11Display> display_for(const Monitor& monitor) const;
  std::optional<float> refresh_rate(const Monitor& monitor) const { return zuda_x11::refresh_rate(*connection_, monitor); }

  // The windows open now, for the events that concern them; X hands out
  // increasing ids, so in the order they were opened.
  void add_window(xcb_window_t id, X11Window* window) { windows_[id] = window; }
  void remove_window(xcb_window_t id) { windows_.erase(id); }
  X11Window* window(xcb_window_t id) const;
  // The events the server had sent are handled: each window learns it
  // (X11Window::events_handled).
  void events_handled();
  const std::map<xcb_window_t, X11Window*>& windows() const { return windows_; }
  // The pointer's shape over the windows.
  Cursors& cursors() { return cursors_; }
  // The desktop's appearance (appearance.h keeps it).
  zuda::windowing::WindowAppearance appearance() const { return appearance_; }
  void set_appearance(zuda::windowing::WindowAppearance appearance) { appearance_ = appearance; }

  X11Session(std::unique_ptr<XConnection> connection, zuda::executor::ForegroundExecutor foreground,
             std::shared_ptr<zuda::executor::PlatformDispatcher> dispatcher);

 private:
  void route(_XEvent& event);
  // An event of the root window: the X resources (Xft.dpi) changed.
  void root_event(_XEvent& event);

  std::unique_ptr<XConnection> connection_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<InputMethod> input_method_;
  std::unique_ptr<Selections> selections_;
  Cursors cursors_;
  std::shared_ptr<zuda_gl::Device> device_;
  std::shared_ptr<zuda_gl::InstanceBufferStore> store_;
  WindowVisual visual_;
  std::optional<WindowTarget> see_through_;
  float scale_factor_ = 1.0f;
  zuda::executor::ForegroundExecutor foreground_;
  std::shared_ptr<zuda::executor::PlatformDispatcher> dispatcher_;
  std::map<xcb_window_t, X11Window*> windows_;
  std::optional<zuda::future::Task<void>> input_method_opening_;
  zuda::windowing::WindowAppearance appearance_ = zuda::windowing::WindowAppearance::Light;
};

}  // namespace zuda_x11
