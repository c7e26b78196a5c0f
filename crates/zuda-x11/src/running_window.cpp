/*
 * Finds a window that is already open by its class name, and if asked its process id, and brings
 * it to the front with the keyboard. activate_running_window opens a connection for this one job,
 * lets find_window search the top two levels of the window tree, and hands the first match to
 * activate. The searches wait for the server's replies, while the activation only queues requests,
 * which have to be flushed before returning.
 */
#include "zuda_x11/running_window.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "x_connection.h"

namespace zuda_x11 {
namespace {

// An empty list also stands for a failed query, so a window that vanishes during the search is
// simply passed over. The children lie inside the reply and are copied before it is freed.
std::vector<xcb_window_t> children_of(const XConnection& connection, xcb_window_t parent) {
  xcb_query_tree_reply_t* reply =
      xcb_query_tree_reply(connection.xcb(), xcb_query_tree(connection.xcb(), parent), nullptr);
  if (reply == nullptr) return {};
  const xcb_window_t* first = xcb_query_tree_children(reply);
  std::vector<xcb_window_t> children(first, first + xcb_query_tree_children_length(reply));
  std::free(reply);
  return children;
}

// WM_CLASS holds the instance name, then the class name, each ended by NUL.
bool has_class(const XConnection& connection, xcb_window_t window, std::string_view window_class) {
  const std::string names = connection.text_property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
  const auto end_of_instance = names.find('\0');
  if (end_of_instance == std::string::npos) return false;
  // For "main\0Editor\0" the first NUL is at 4, so the rest from 5 is "Editor\0", and dropping the
  // final NUL leaves "Editor". The comparison is exact, including case.
  std::string_view class_name = std::string_view(names).substr(end_of_instance + 1);
  if (!class_name.empty() && class_name.back() == '\0') class_name.remove_suffix(1);
  return class_name == window_class;
}

// Without a pid every window passes; with one, a window that has no _NET_WM_PID is refused.
bool has_pid(const XConnection& connection, xcb_window_t window, std::optional<pid_t> pid) {
  if (!pid) return true;
  const auto owner = connection.cardinal_property(window, connection.atoms().net_wm_pid);
  return owner && !owner->empty() && static_cast<pid_t>((*owner)[0]) == *pid;
}

std::optional<xcb_window_t> find_window(const XConnection& connection, std::string_view window_class,
                                        std::optional<pid_t> pid) {
  const auto matches = [&](xcb_window_t window) {
    return has_class(connection, window, window_class) && has_pid(connection, window, pid);
  };
  // Two levels, because a reparenting window manager puts an application's window inside a frame
  // of its own, which is then the root's child. The server lists children from bottom to top, so
  // among several matches under the root the lowest comes first.
  for (const xcb_window_t top : children_of(connection, connection.root())) {
    if (matches(top)) return top;
    for (const xcb_window_t framed : children_of(connection, top)) {
      if (matches(framed)) return framed;
    }
  }
  return std::nullopt;
}

// As a task bar asks for it (source 2): the window belongs to another
// process, which a window manager's focus-stealing rules would otherwise
// weigh against this one.
void activate(const XConnection& connection, xcb_window_t window) {
  if (connection.window_manager_supports(connection.atoms().net_active_window)) {
    constexpr std::uint32_t kPagerSource = 2;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = connection.atoms().net_active_window;
    event.data.data32[0] = kPagerSource;
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root with the substructure masks, which is where a window manager listens;
    // `event.window` names the window meant.
    xcb_send_event(connection.xcb(), 0, connection.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    return;
  }
  // With no manager supporting the request, the window is raised and focused directly.
  const std::uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(connection.xcb(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  xcb_set_input_focus(connection.xcb(), XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
}

}  // namespace

xstd::Result<void> activate_running_window(std::string_view window_class, std::optional<pid_t> pid) {
  auto connection = XConnection::open();
  if (!connection) return std::unexpected(std::move(connection).error());
  const auto window = find_window(**connection, window_class, pid);
  if (!window) {
    return xstd::fail("no window of class \"{}\"{}", window_class,
                      pid ? " of process " + std::to_string(*pid) : std::string());
  }
  // Success means that a window was found and the requests were sent, not that the window manager
  // granted them.
  activate(**connection, *window);
  (*connection)->flush();
  return {};
}

}  // namespace zuda_x11
