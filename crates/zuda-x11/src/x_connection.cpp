/*
 * Owns one connection to the X server, used through both Xlib and XCB, and reads its events and
 * window properties. Opening connects, then interns the atoms that the property and selection
 * queries rely on. Events go from Xlib's queue through drain() to the on_event_ callback. A lost
 * server sets lost_, after which drain() fails and flush() does nothing. The queries each wait for
 * a server reply and turn a failed one into an empty or false answer.
 */
#include "x_connection.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "xlog/xlog.h"

namespace zuda_x11 {
namespace {

// Replaces Xlib's default handler, which would end the process on a protocol error; here the
// failed request is only logged.
int log_x_error(Display* display, XErrorEvent* error) {
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  XLOG_WARN("X error: {} (request {}.{}, resource 0x{:x})", text, error->request_code, error->minor_code,
            error->resourceid);
  return 0;
}

int log_lost_server(Display* /*display*/) {
  XLOG_ERROR("lost the connection to the X server");
  return 0;
}

// Xlib's error handlers are the process's; set once.
void install_error_handlers() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    XSetErrorHandler(log_x_error);
    XSetIOErrorHandler(log_lost_server);
  });
}

}  // namespace

// The error handlers go in before the first connection is made. The display gets its owner before
// the atoms are interned, so a failure there closes it on return.
xstd::Result<std::unique_ptr<XConnection>> XConnection::open() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return xstd::fail("DISPLAY is not set");
  install_error_handlers();
  Display* display = XOpenDisplay(name);
  if (display == nullptr) return xstd::fail("no X server answers at {}", name);
  auto connection = std::make_unique<XConnection>(Private{}, display);
  auto atoms = Atoms::intern(connection->xcb_);
  if (!atoms) return std::unexpected(std::move(atoms.error()).context("opening the X display"));
  connection->atoms_ = *atoms;
  return connection;
}

XConnection::XConnection(Private, Display* display) : display_(display), xcb_(XGetXCBConnection(display)) {
  XSetIOErrorExitHandler(display_, &XConnection::on_lost, this);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(xcb_));
  // XCB has no lookup by screen number, so the default screen is reached by stepping: for screen
  // 1, one step from the first.
  for (int skip = DefaultScreen(display_); skip > 0 && screens.rem > 0; --skip) xcb_screen_next(&screens);
  screen_ = screens.data;
}

XConnection::~XConnection() { XCloseDisplay(display_); }

void XConnection::on_lost(Display* /*display*/, void* self) {
  // Returning here, instead of exiting as Xlib would, leaves the display
  // marked broken: later calls return at once, and drain() reports it.
  static_cast<XConnection*>(self)->lost_ = true;
}

xstd::Result<void> XConnection::drain() {
  while (!lost_ && XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (on_event_) on_event_(event);
  }
  // XCB can see the connection break without Xlib's exit handler having run, so its own error
  // state is checked too.
  if (!lost_ && xcb_connection_has_error(xcb_) != 0) lost_ = true;
  if (lost_) return xstd::fail("lost the connection to the X server");
  return {};
}

void XConnection::flush() {
  if (lost_) return;
  XFlush(display_);
  xcb_flush(xcb_);
}

// The length is counted in 4-byte units, so at most 4 MiB is read and a longer text is cut. A
// property that is absent or of another type gives an empty string.
std::string XConnection::text_property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const {
  const auto cookie = xcb_get_property(xcb_, 0, window, property, type, 0, 1 << 20);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(xcb_, cookie, nullptr);
  if (reply == nullptr) return {};
  std::string text(static_cast<const char*>(xcb_get_property_value(reply)),
                   static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  std::free(reply);
  return text;
}

std::optional<std::vector<std::uint32_t>> XConnection::cardinal_property(xcb_window_t window,
                                                                         xcb_atom_t property) const {
  const auto cookie = xcb_get_property(xcb_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(xcb_, cookie, nullptr);
  if (reply == nullptr) return std::nullopt;
  std::optional<std::vector<std::uint32_t>> items;
  // An absent property has type None and yields nullopt, while a present but empty one yields an
  // empty vector. The value length is in bytes: 12 bytes make 3 items.
  if (reply->format == 32 && reply->type != XCB_ATOM_NONE) {
    const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    items.emplace(first, first + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return items;
}

bool XConnection::window_manager_supports(xcb_atom_t atom) const {
  const auto check = cardinal_property(root(), atoms_.net_supporting_wm_check);
  if (!check || check->empty() || (*check)[0] == XCB_WINDOW_NONE) return false;
  const auto supported = cardinal_property(root(), atoms_.net_supported);
  return supported && std::ranges::find(*supported, atom) != supported->end();
}

// A compositing manager holds this selection while it runs, so having an owner is the test.
bool XConnection::compositor_running() const {
  const auto cookie = xcb_get_selection_owner(xcb_, atoms_.net_wm_cm_s0);
  xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(xcb_, cookie, nullptr);
  const bool owned = reply != nullptr && reply->owner != XCB_WINDOW_NONE;
  std::free(reply);
  return owned;
}

}  // namespace zuda_x11
