/*
 * Builds what the windows share, step by step, then passes X events on. Each event goes through a
 * fixed chain, input method, keyboard, selections, root window, then the window it names, and
 * stops at the first that takes it. A change of the X resources on the root updates the shared
 * scale factor and is then told to the open windows. Windows are held as raw pointers, so they
 * must remove themselves from the table before they die.
 */
#include "x11_session.h"

#include <X11/Xlib.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <chrono>
#include <cstdlib>

#include "x11_display.h"
#include "x11_window.h"
#include "x_resources.h"
#include "zuda/executor/background_executor.h"

namespace zuda_x11 {

namespace {

// Long enough to be past the first frame, short enough to come before most
// first keys (which open the method themselves).
constexpr std::chrono::seconds kInputMethodDelay(1);

// Parameters are taken by value because the coroutine outlives the call that starts it; references
// could dangle across the wait. The session is held weakly since it owns this task: a strong
// pointer would keep it alive until the timer fires.
zuda::future::Future<void> open_input_method_later(zuda::executor::BackgroundExecutor background,
                                                   std::weak_ptr<X11Session> session) {
  co_await background.timer(kInputMethodDelay);
  if (const std::shared_ptr<X11Session> alive = session.lock()) alive->input_method().open_if_pending();
}

}  // namespace

xstd::Result<std::shared_ptr<X11Session>> X11Session::open(
    std::unique_ptr<XConnection> connection, zuda::executor::ForegroundExecutor foreground,
    std::shared_ptr<zuda::executor::PlatformDispatcher> dispatcher) {
  // A step that fails below returns its error, and the partly filled session is destroyed with
  // this pointer.
  auto session = std::make_shared<X11Session>(std::move(connection), std::move(foreground), std::move(dispatcher));
  session->device_ = XTRY(zuda_gl::Device::on_native_display(EGL_PLATFORM_X11_KHR, session->connection_->display()));
  // The driver compiles the first window's programs while the rest of the
  // platform and the application start.
  session->device_->link_programs_ahead();
  session->store_ = zuda_gl::create_instance_buffer_store(session->device_);
  // The visual must match the device's own configuration, so the device comes first.
  session->visual_ = XTRY(visual_of(session->device_->display(), session->device_->config(), *session->connection_->screen()));
  session->see_through_ =
      see_through_target(offered_window_configs(session->device_->display(), *session->connection_->screen()));
  session->scale_factor_ = scale_factor_from_resources(resource_manager(*session->connection_));
  session->keyboard_ = XTRY(Keyboard::open(*session->connection_));
  session->input_method_ = std::make_unique<InputMethod>(session->connection_->display());
  session->input_method_opening_.emplace(session->foreground_.spawn(
      open_input_method_later(zuda::executor::BackgroundExecutor(session->dispatcher_), session)));
  session->selections_ = XTRY(Selections::open(*session->connection_, {}));
  // Raw: the session owns the connection, and with it the handler.
  session->connection_->set_event_handler([raw = session.get()](XEvent& event) { raw->route(event); });
  // The root's property changes carry the X resources.
  const std::uint32_t root_events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // This replaces the event mask this client had on the root, so any further root event must be
  // added to the same mask.
  xcb_change_window_attributes(session->connection_->xcb(), session->connection_->root(), XCB_CW_EVENT_MASK,
                               &root_events);
  return session;
}

X11Session::X11Session(std::unique_ptr<XConnection> connection, zuda::executor::ForegroundExecutor foreground,
                       std::shared_ptr<zuda::executor::PlatformDispatcher> dispatcher)
    : connection_(std::move(connection)),
      cursors_(*connection_),
      foreground_(std::move(foreground)),
      dispatcher_(std::move(dispatcher)) {}

std::shared_ptr<X11Display> X11Session::display_for(const Monitor& monitor) const {
  std::string name;
  xcb_connection_t* xcb = connection_->xcb();
  // A monitor with id 0 has no name atom to ask for; its name stays empty, as it does when the
  // request fails.
  if (monitor.id != 0) {
    if (xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(xcb, xcb_get_atom_name(xcb, monitor.id), nullptr)) {
      // The reply's name is not null-terminated, so its length must be passed.
      name.assign(xcb_get_atom_name_name(reply), static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)));
      std::free(reply);
    }
  }
  return std::make_shared<X11Display>(monitor, monitor_work_area(monitor, read_work_area(*connection_)),
                                      std::move(name), edid(*connection_, monitor), scale_factor_);
}

// Null for an id not in the table, such as that of a window already removed whose last events are
// still arriving.
X11Window* X11Session::window(xcb_window_t id) const {
  const auto found = windows_.find(id);
  return found == windows_.end() ? nullptr : found->second;
}

void X11Session::route(XEvent& event) {
  // Comes before the filter so that the very key that opens the input method can already be
  // composed by it.
  if (event.type == KeyPress) input_method_->open_if_pending();
  // The input method may take the event: a key it composes, or its own.
  if (XFilterEvent(&event, None) == True) return;
  if (keyboard_->handle(event)) return;
  if (selections_->handle(event)) return;
  if (event.xany.window == connection_->root()) {
    root_event(event);
    return;
  }
  // Handling the event may destroy the window, so the pointer must not be used afterwards.
  if (X11Window* target = window(static_cast<xcb_window_t>(event.xany.window))) target->handle(event);
}

void X11Session::events_handled() {
  // A window the application closes meanwhile leaves the table.
  std::vector<xcb_window_t> ids;
  // Ids are copied first because erasing a window during the walk would invalidate the map's
  // iterator. Each id is looked up again before use, and windows opened meanwhile wait for the
  // next pass.
  for (const auto& [id, open] : windows_) ids.push_back(id);
  for (const xcb_window_t id : ids) {
    if (X11Window* open = window(id)) open->events_handled();
  }
}

void X11Session::root_event(XEvent& event) {
  if (event.type != PropertyNotify || event.xproperty.atom != connection_->atoms().resource_manager) return;
  const float scale = scale_factor_from_resources(resource_manager(*connection_));
  // Other resources share this property, so many changes leave the scale as it was and need no
  // resize.
  if (scale == scale_factor_) return;
  // Stored before the windows are told, since they read it back from the session: going from 1 to
  // 2, a window 1440 device pixels wide reports 720 logical ones.
  scale_factor_ = scale;
  // A window the application closes meanwhile leaves the table.
  std::vector<xcb_window_t> ids;
  for (const auto& [id, open] : windows_) ids.push_back(id);
  for (const xcb_window_t id : ids) {
    if (X11Window* open = window(id)) open->scale_changed();
  }
}

}  // namespace zuda_x11
