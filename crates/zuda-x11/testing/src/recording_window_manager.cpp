/*
 * Plays a small window manager on the test's X server and records what clients ask of it. The
 * constructor claims redirection on the root window, publishes the root's properties and only then
 * starts a ServingThread, which passes events to handle(). That thread alone touches stacking_ and
 * restore_, so they need no lock; the records and the hook that tests reach from other threads sit
 * behind mutex_, and changed_ wakes the waiting calls. Requests are flushed before the matching
 * record is added, so a woken waiter can go on to look for their effect.
 */
#include "zuda_x11/testing/recording_window_manager.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "serving_thread.h"
#include "xlog/fatal.h"
#include "zuda_x11/testing/x_server.h"

namespace zuda_x11::testing {
namespace {

// Owns a reply that xcb allocated with malloc. A null reply is fine, since free ignores null. Do
// not copy one that holds a reply: both destructors would free the same pointer.
template <typename Reply>
struct Freed {
  Reply* reply;
  ~Freed() { std::free(reply); }
  Reply* operator->() const { return reply; }
  explicit operator bool() const { return reply != nullptr; }
};

// What the first data word of WM_CHANGE_STATE holds when a client asks to be iconified.
constexpr std::uint32_t kIconicState = 3;
// The three actions that the first data word of a _NET_WM_STATE message can name.
constexpr std::uint32_t kStateRemove = 0;
constexpr std::uint32_t kStateAdd = 1;
constexpr std::uint32_t kStateToggle = 2;

// Positions are signed, as in the X protocol, since a window may start left of or above the root's
// origin.
struct Geometry {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

}  // namespace

class RecordingWindowManager::Impl {
 public:
  Impl() {
    // Must come first: it starts the server if need be and sets DISPLAY, which xcb_connect reads
    // when given a null name.
    x_server();
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_) != 0) xlog::fatal("the window manager cannot connect to the X server");
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen_->root;
    intern_atoms();

    // The server grants substructure redirect on a window to one client at a time, so an error on
    // this checked request means that another manager holds it. Substructure notify brings the
    // DestroyNotify events of the root's children.
    const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    const auto checked = xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &events);
    if (xcb_generic_error_t* error = xcb_request_check(connection_, checked)) {
      std::free(error);
      xlog::fatal("another window manager runs on the test's X server");
    }
    advertise();
    xcb_flush(connection_);
    // Comes last because handle() may run from here on, and it reads atoms_ and the ids set above
    // without a lock.
    serving_ = std::make_unique<ServingThread>(connection_, [this](const xcb_generic_event_t& event) { handle(event); });
  }

  ~Impl() {
    // Joins the thread while the connection it waits on is still open.
    serving_.reset();
    xcb_disconnect(connection_);
  }

  Messages messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }

  // The condition runs with mutex_ held, so it must not call back into messages() or the other
  // locking methods, which would lock the same mutex twice. On timeout the result is that of a
  // last check.
  bool wait_for(const std::function<bool(const Messages&)>& done, std::chrono::milliseconds bound) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return done(messages_); });
  }

  std::vector<std::uint32_t> map_requests() const {
    std::lock_guard lock(mutex_);
    return map_requests_;
  }

  bool wait_for_map_requests(const std::function<bool(const std::vector<std::uint32_t>&)>& done,
                             std::chrono::milliseconds bound) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return done(map_requests_); });
  }

  // A map request already being handled may still use the hook it copied earlier; later ones use
  // the new hook.
  void set_before_mapping(std::function<void(std::uint32_t)> watch) {
    std::lock_guard lock(mutex_);
    before_mapping_ = std::move(watch);
  }

  // A copy, called outside the lock.
  std::function<void(std::uint32_t)> before_mapping() const {
    std::lock_guard lock(mutex_);
    return before_mapping_;
  }

  // Asks the server on each call and blocks for the reply. An id that names no atom gives an error
  // instead of a reply, hence "?".
  std::string atom_name(xcb_atom_t atom) const {
    Freed<xcb_get_atom_name_reply_t> reply{
        xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr)};
    if (!reply) return "?";
    return std::string(xcb_get_atom_name_name(reply.reply),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.reply)));
  }

  // Sends the liveness check of the window manager protocol. A client replies by sending the
  // message back to the root window, where handle() records it like other client messages. The
  // serial travels in the protocol's timestamp word, so a test can match a reply to its ping.
  void ping(xcb_window_t window, std::uint32_t serial) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("_NET_WM_PING");
    event.data.data32[1] = serial;
    event.data.data32[2] = window;
    // With an empty event mask the server delivers to the client that created the window, whatever
    // events that client selected.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
  }

 private:
  // Throws for a name that is missing from kNames, so add a name there before using it here.
  xcb_atom_t atom(std::string_view name) const { return atoms_.at(std::string(name)); }

  void intern_atoms() {
    static constexpr std::array<std::string_view, 15> kNames = {
        "WM_PROTOCOLS", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING", "_NET_WM_STATE",
        "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_FULLSCREEN",
        "_NET_WM_STATE_HIDDEN", "_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST_STACKING", "_NET_SUPPORTED",
        "_NET_SUPPORTING_WM_CHECK", "_NET_WM_NAME", "_NET_WM_MOVERESIZE"};
    std::vector<xcb_intern_atom_cookie_t> cookies;
    // Sends all the requests before waiting for the first reply, so the whole list costs about one
    // round trip rather than one for each name.
    for (std::string_view name : kNames) {
      cookies.push_back(xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()));
    }
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(connection_, cookies[i], nullptr)};
      if (!reply) xlog::fatal("the window manager cannot intern its atoms");
      atoms_[std::string(kNames[i])] = reply->atom;
    }
  }

  // Replaces the whole property with 32-bit values. An empty list leaves the property in place
  // with length zero. Lists of atoms must pass XCB_ATOM_ATOM, as the default type is for windows.
  void set_windows(xcb_window_t window, std::string_view property, const std::vector<xcb_window_t>& values,
                   xcb_atom_t type = XCB_ATOM_WINDOW) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(property), type, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
  }

  void advertise() {
    // Clients find this window through the root's property and check that the window's own
    // property names itself. An id left behind by a manager that is gone would fail that check.
    check_window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, check_window_, root_, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    set_windows(root_, "_NET_SUPPORTING_WM_CHECK", {check_window_});
    set_windows(check_window_, "_NET_SUPPORTING_WM_CHECK", {check_window_});
    set_windows(root_, "_NET_SUPPORTED",
                {atom("_NET_WM_STATE"), atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ"),
                 atom("_NET_WM_STATE_FULLSCREEN"), atom("_NET_WM_STATE_HIDDEN"), atom("_NET_ACTIVE_WINDOW"),
                 atom("_NET_CLIENT_LIST_STACKING"), atom("_NET_WM_PING"), atom("_NET_WM_MOVERESIZE")},
                XCB_ATOM_ATOM);
    set_windows(root_, "_NET_CLIENT_LIST_STACKING", {});
  }

  void handle(const xcb_generic_event_t& event) {
    // The server sets the top bit on events that came through SendEvent, as client messages do:
    // 161 & 0x7f is 33, XCB_CLIENT_MESSAGE. Errors of unchecked requests arrive as type 0 and fall
    // through to default, so a window that vanishes midway does no harm to the loop.
    switch (event.response_type & 0x7f) {
      case XCB_MAP_REQUEST: {
        const auto& request = reinterpret_cast<const xcb_map_request_event_t&>(event);
        // The window is still unmapped while the hook runs, as the server left the mapping to this
        // manager. No lock is held, so the hook may call the manager's getters, but no further
        // event is handled until it returns.
        if (const auto watch = before_mapping()) watch(request.window);
        xcb_map_window(connection_, request.window);
        // A window mapped again after an unmap is still listed; it keeps its place and is not
        // added twice.
        if (std::ranges::find(stacking_, request.window) == stacking_.end()) stacking_.push_back(request.window);
        set_windows(root_, "_NET_CLIENT_LIST_STACKING", stacking_);
        if (takes_focus(request.window)) focus(request.window);
        // ServingThread flushes after each event too, but that would be after the waiters below
        // are woken.
        xcb_flush(connection_);
        {
          std::lock_guard lock(mutex_);
          map_requests_.push_back(request.window);
        }
        changed_.notify_all();
        break;
      }
      case XCB_CONFIGURE_REQUEST: {
        const auto& request = reinterpret_cast<const xcb_configure_request_event_t&>(event);
        configure_as_asked(request);
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        const auto& destroyed = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        // Does nothing for children of the root that were never listed, such as the helpers' own
        // windows.
        std::erase(stacking_, destroyed.window);
        set_windows(root_, "_NET_CLIENT_LIST_STACKING", stacking_);
        break;
      }
      case XCB_CLIENT_MESSAGE: {
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        // Acted on and sent before it is recorded: a test that sees the
        // message sees its effect on the server too.
        act_on(message);
        xcb_flush(connection_);
        record(message);
        break;
      }
      default:
        break;
    }
  }

  void record(const xcb_client_message_event_t& message) {
    // atom_name() waits for the server, so it runs before the lock is taken and holds up no
    // reader.
    ReceivedMessage recorded{.window = message.window, .type = atom_name(message.type), .data = {}};
    std::copy_n(message.data.data32, 5, recorded.data.begin());
    {
      std::lock_guard lock(mutex_);
      messages_.push_back(std::move(recorded));
    }
    changed_.notify_all();
  }

  void act_on(const xcb_client_message_event_t& message) {
    const xcb_window_t window = message.window;
    if (message.type == atom("_NET_ACTIVE_WINDOW")) {
      const std::uint32_t above = XCB_STACK_MODE_ABOVE;
      xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
      // Moves the window to the top end of the list, to match the raise: with A, B, C listed,
      // activating A gives B, C, A.
      std::erase(stacking_, window);
      stacking_.push_back(window);
      set_windows(root_, "_NET_CLIENT_LIST_STACKING", stacking_);
      focus(window);
    } else if (message.type == atom("WM_CHANGE_STATE") && message.data.data32[0] == kIconicState) {
      // The window stays in stacking_, so it is still listed while iconified.
      xcb_unmap_window(connection_, window);
    } else if (message.type == atom("_NET_WM_STATE")) {
      // One message can change two states, which lets a client ask for both maximized directions
      // at once. The second word is zero when only one changes.
      change_state(window, message.data.data32[0], {message.data.data32[1], message.data.data32[2]});
    }
  }

  bool takes_focus(xcb_window_t window) {
    // WM_HINTS: flags, then input; the InputHint flag is bit 0.
    const auto cookie = xcb_get_property(connection_, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 2);
    Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(connection_, cookie, nullptr)};
    // The length is in bytes, so 8 covers the two words read below. A window without usable hints
    // counts as taking focus.
    if (!reply || xcb_get_property_value_length(reply.reply) < 8) return true;
    const auto* hints = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.reply));
    // Input matters only when its flag is set: flags 1 with input 0 gives false, while flags 2
    // with input 0 gives true.
    return (hints[0] & 1u) == 0 || hints[1] != 0;
  }

  void focus(xcb_window_t window) {
    // If the window later stops being viewable, focus reverts to whichever window is under the
    // pointer.
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    set_windows(root_, "_NET_ACTIVE_WINDOW", {window});
  }

  // Grants the request unchanged. The protocol wants one word for each set mask bit, from the
  // lowest bit up, so the order of these checks matters: a mask of width and height (4 | 8) with
  // 800 by 600 gives the list 800, 600.
  void configure_as_asked(const xcb_configure_request_event_t& request) {
    std::vector<std::uint32_t> values;
    const std::uint16_t mask = request.value_mask;
    // A negative position is sign-extended, so -1 becomes 0xFFFFFFFF, and the server reads -1 back
    // from its low 16 bits.
    if (mask & XCB_CONFIG_WINDOW_X) values.push_back(static_cast<std::uint32_t>(request.x));
    if (mask & XCB_CONFIG_WINDOW_Y) values.push_back(static_cast<std::uint32_t>(request.y));
    if (mask & XCB_CONFIG_WINDOW_WIDTH) values.push_back(request.width);
    if (mask & XCB_CONFIG_WINDOW_HEIGHT) values.push_back(request.height);
    if (mask & XCB_CONFIG_WINDOW_BORDER_WIDTH) values.push_back(request.border_width);
    if (mask & XCB_CONFIG_WINDOW_SIBLING) values.push_back(request.sibling);
    if (mask & XCB_CONFIG_WINDOW_STACK_MODE) values.push_back(request.stack_mode);
    xcb_configure_window(connection_, request.window, mask, values.data());
  }

  std::vector<xcb_atom_t> states_of(xcb_window_t window) {
    const auto cookie =
        xcb_get_property(connection_, 0, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64);
    Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(connection_, cookie, nullptr)};
    // A property that is not set comes back with format 0, which means no states.
    if (!reply || reply->format != 32) return {};
    const auto* first = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.reply));
    // The length is in bytes and an atom takes four: 8 bytes make two atoms.
    return {first, first + xcb_get_property_value_length(reply.reply) / 4};
  }

  std::optional<Geometry> geometry_of(xcb_window_t window) {
    Freed<xcb_get_geometry_reply_t> reply{
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr)};
    if (!reply) return std::nullopt;
    return Geometry{reply->x, reply->y, reply->width, reply->height};
  }

  // Updates the state property and resizes the window when it starts or stops filling the screen.
  // For a window of 800 by 600 at 100,50 without states, adding both maximized atoms saves that
  // geometry and places the window at 0,0 with the screen's size; removing either atom puts it
  // back.
  void change_state(xcb_window_t window, std::uint32_t action, std::array<xcb_atom_t, 2> changed) {
    if (action != kStateRemove && action != kStateAdd && action != kStateToggle) return;
    std::vector<xcb_atom_t> states = states_of(window);
    const bool filled_before = fills_screen(states);
    for (const xcb_atom_t state : changed) {
      if (state == XCB_ATOM_NONE) continue;
      // Looked up afresh for each atom, so a toggle treats them separately: toggling both
      // directions when only the vertical one is set leaves only the horizontal one.
      const bool present = std::ranges::find(states, state) != states.end();
      const bool wanted = action == kStateAdd || (action == kStateToggle && !present);
      if (wanted && !present) states.push_back(state);
      if (!wanted && present) std::erase(states, state);
    }
    set_windows(window, "_NET_WM_STATE", states, XCB_ATOM_ATOM);
    const bool filled_after = fills_screen(states);
    // Only a crossing counts. Going from maximized to fullscreen in one message fills the screen
    // before and after, so the geometry saved first is kept.
    if (filled_after && !filled_before) {
      // Waits for the reply before place() is called, or the screen's size would be saved in place
      // of the window's own.
      if (auto geometry = geometry_of(window)) restore_[window] = *geometry;
      place(window, {0, 0, screen_->width_in_pixels, screen_->height_in_pixels});
    } else if (!filled_after && filled_before && restore_.contains(window)) {
      // A window that already filled the screen before its first state message has nothing saved,
      // and keeps its size.
      place(window, restore_[window]);
      restore_.erase(window);
    }
  }

  // One maximized direction alone does not count as filling the screen.
  bool fills_screen(const std::vector<xcb_atom_t>& states) const {
    const auto has = [&](std::string_view name) { return std::ranges::find(states, atom(name)) != states.end(); };
    return has("_NET_WM_STATE_FULLSCREEN") ||
           (has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ"));
  }

  void place(xcb_window_t window, Geometry geometry) {
    const std::array<std::uint32_t, 4> values = {static_cast<std::uint32_t>(geometry.x),
                                                 static_cast<std::uint32_t>(geometry.y), geometry.width,
                                                 geometry.height};
    xcb_configure_window(connection_, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values.data());
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t root_ = 0;
  // Goes away with the connection, as windows do that a client created.
  xcb_window_t check_window_ = 0;
  std::map<std::string, xcb_atom_t> atoms_;  // written before the thread starts
  std::unique_ptr<ServingThread> serving_;

  // The manager's thread only.
  std::vector<xcb_window_t> stacking_;  // bottom to top
  // Holds a window from the time it starts to fill the screen until it is put back.
  std::map<xcb_window_t, Geometry> restore_;

  mutable std::mutex mutex_;
  // Shared by both records, so a waiter may wake for the other one; it then checks its condition
  // again and goes on waiting.
  mutable std::condition_variable changed_;
  Messages messages_;
  // One entry for each request, in order, so a window mapped twice appears twice.
  std::vector<std::uint32_t> map_requests_;
  std::function<void(std::uint32_t)> before_mapping_;
};

RecordingWindowManager::RecordingWindowManager() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr can destroy an Impl only where the type is complete.
RecordingWindowManager::~RecordingWindowManager() = default;

RecordingWindowManager::Messages RecordingWindowManager::client_messages() const { return impl_->messages(); }

bool RecordingWindowManager::wait_for_messages(const std::function<bool(const Messages&)>& done,
                                               std::chrono::milliseconds bound) const {
  return impl_->wait_for(done, bound);
}

std::vector<std::uint32_t> RecordingWindowManager::map_requests() const { return impl_->map_requests(); }

bool RecordingWindowManager::wait_for_map_requests(
    const std::function<bool(const std::vector<std::uint32_t>&)>& done, std::chrono::milliseconds bound) const {
  return impl_->wait_for_map_requests(done, bound);
}

void RecordingWindowManager::before_mapping(std::function<void(std::uint32_t window)> watch) {
  impl_->set_before_mapping(std::move(watch));
}

std::string RecordingWindowManager::atom_name(std::uint32_t atom) const { return impl_->atom_name(atom); }

void RecordingWindowManager::ping(std::uint32_t window, std::uint32_t serial) { impl_->ping(window, serial); }

}  // namespace zuda_x11::testing
