/*
 * Owns one X window and speaks to the server and the window manager on its behalf. create() makes
 * the window and sets the properties a window manager reads before it is first shown; map() then
 * shows it. Later changes are either requests on the window itself or client messages to the root
 * window, which the window manager may grant or ignore. Apart from creation and the getters, calls
 * do not wait for an answer, and only the destructor flushes, so callers see to sending the rest.
 * The connection must outlive the window.
 */
#include "native_window.h"

#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <algorithm>
#include <utility>

#include "x_connection.h"

namespace zuda_x11 {
namespace {

// The server delivers only the kinds of input and change notices selected here; a handler for
// another kind needs its bit added.
constexpr std::uint32_t kEventMask =
    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE |
    XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
    XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;

// ICCCM and Motif layouts, in 32-bit items.
constexpr std::uint32_t kInputHint = 1;
constexpr std::uint32_t kStateHint = 2;
// These two are values, not flag bits: the state a window starts in, and the state iconify() asks
// for.
constexpr std::uint32_t kNormalState = 1;
constexpr std::uint32_t kIconicState = 3;
// Flag bits for the first item of the size hints. A window manager heeds the matching fields only
// when their bit is set.
constexpr std::uint32_t kUserPosition = 1;
constexpr std::uint32_t kProgramPosition = 4;
constexpr std::uint32_t kMinSize = 16;
constexpr std::uint32_t kMaxSize = 32;
constexpr std::uint32_t kMotifDecorationsFlag = 2;
// The source of a request in EWMH client messages: a normal application.
constexpr std::uint32_t kApplicationSource = 1;

// The item type picks the property's format: 4-byte items are sent as format 32, single bytes as
// format 8. The length is a count of items, not bytes. The assertion keeps out wider types such as
// a 64-bit long, whose items would not match the format.
template <typename Item>
void set_property(xcb_connection_t* xcb, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                  const std::vector<Item>& items) {
  static_assert(sizeof(Item) == 4 || sizeof(Item) == 1);
  xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, window, property, type, sizeof(Item) * 8,
                      static_cast<std::uint32_t>(items.size()), items.data());
}

void set_text(xcb_connection_t* xcb, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
              std::string_view text) {
  xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, window, property, type, 8, static_cast<std::uint32_t>(text.size()),
                      text.data());
}

}  // namespace

// Returns an error only if the server refuses the window itself; the properties set afterwards are
// sent unchecked.
xstd::Result<NativeWindow> NativeWindow::create(XConnection& connection, const NativeWindowOptions& options) {
  xcb_connection_t* xcb = connection.xcb();
  const Atoms& atoms = connection.atoms();
  const xcb_colormap_t colormap = xcb_generate_id(xcb);
  // A window whose visual differs from its parent's needs a colormap made for that visual.
  xcb_create_colormap(xcb, XCB_COLORMAP_ALLOC_NONE, colormap, connection.root(), options.visual.id);
  const xcb_window_t window = xcb_generate_id(xcb);
  // The values must stand in the order of their mask bits: border pixel, event mask, colormap. The
  // border pixel is given even though the border has no width, because the default copies the
  // parent's border, which fails when the depths differ.
  const std::array<std::uint32_t, 3> values = {0, kEventMask, colormap};
  const auto created = xcb_create_window_checked(
      xcb, options.visual.depth, window, connection.root(), static_cast<std::int16_t>(options.x),
      static_cast<std::int16_t>(options.y), static_cast<std::uint16_t>(options.width),
      static_cast<std::uint16_t>(options.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, options.visual.id,
      XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values.data());
  xcb_free_colormap(xcb, colormap);  // the window keeps it alive
  // Waits for the server's verdict. An unchecked request would report its failure later, among the
  // events.
  if (xcb_generic_error_t* error = xcb_request_check(xcb, created)) {
    const int code = error->error_code;
    std::free(error);
    return xstd::fail("creating an X window failed with error {}", code);
  }
  // From here on the object owns the window, so leaving early would destroy it.
  NativeWindow made(connection, window);

  // With the delete protocol listed, closing the window arrives as a message the application can
  // act on; without it a window manager may cut the connection. Pings are how it tests whether the
  // program still responds; answer_ping() replies.
  set_property<xcb_atom_t>(xcb, window, atoms.wm_protocols, XCB_ATOM_ATOM, {atoms.wm_delete_window, atoms.net_wm_ping});
  set_property<std::uint32_t>(xcb, window, atoms.net_wm_pid, XCB_ATOM_CARDINAL,
                              {static_cast<std::uint32_t>(::getpid())});
  char host[HOST_NAME_MAX + 1] = {};
  // One byte less than the array is offered, so the name ends in a zero even if it is cut short.
  if (::gethostname(host, sizeof host - 1) == 0) set_text(xcb, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, host);
  made.set_decorated(options.decorated);
  // A popup is typed as a menu, and the input hint below is 0 for it, which tells the window
  // manager not to give it the keyboard focus.
  set_property<xcb_atom_t>(xcb, window, atoms.net_wm_window_type, XCB_ATOM_ATOM,
                           {options.popup ? atoms.net_wm_window_type_popup_menu : atoms.net_wm_window_type_normal});
  // flags, input, initial state, then six unused items
  set_property<std::uint32_t>(xcb, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                              {kInputHint | kStateHint, options.popup ? 0u : 1u, kNormalState, 0, 0, 0, 0, 0, 0});
  // flags, x, y, width, height, min width and height, max width and height,
  // then nine items of increments, aspects, base size and gravity
  std::vector<std::uint32_t> size_hints(18, 0);
  size_hints[0] = kUserPosition | kProgramPosition;
  size_hints[1] = static_cast<std::uint32_t>(options.x);
  size_hints[2] = static_cast<std::uint32_t>(options.y);
  size_hints[3] = options.width;
  size_hints[4] = options.height;
  // A fixed size is expressed as equal minimum and maximum: 400x300 fills items 5 to 8 with 400,
  // 300, 400, 300. A minimum size in the options is not used then.
  if (!options.resizable) {
    size_hints[0] |= kMinSize | kMaxSize;
    size_hints[5] = size_hints[7] = options.width;
    size_hints[6] = size_hints[8] = options.height;
  } else if (options.min_size) {
    size_hints[0] |= kMinSize;
    size_hints[5] = options.min_size->first;
    size_hints[6] = options.min_size->second;
  }
  set_property(xcb, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, size_hints);
  return made;
}

// Leaves the other object without a window, so its destructor does nothing and the window is
// destroyed once.
NativeWindow::NativeWindow(NativeWindow&& other) noexcept
    : connection_(other.connection_), window_(std::exchange(other.window_, XCB_WINDOW_NONE)) {}

NativeWindow::~NativeWindow() {
  // When the connection is lost there is no one to send to, and the server drops a client's
  // windows with its connection.
  if (window_ == XCB_WINDOW_NONE || connection_->lost()) return;
  xcb_destroy_window(connection_->xcb(), window_);
  connection_->flush();
}

void NativeWindow::map() { xcb_map_window(connection_->xcb(), window_); }
void NativeWindow::unmap() { xcb_unmap_window(connection_->xcb(), window_); }

// Sets the UTF-8 name that current window managers prefer and the older one that others read.
void NativeWindow::set_title(std::string_view title) {
  const Atoms& atoms = connection_->atoms();
  set_text(connection_->xcb(), window_, atoms.net_wm_name, atoms.utf8_string, title);
  set_text(connection_->xcb(), window_, XCB_ATOM_WM_NAME, atoms.utf8_string, title);
}

// Reads the title back from the server, so it takes a round trip and is not a stored copy.
std::string NativeWindow::title() const {
  return connection_->text_property(window_, connection_->atoms().net_wm_name, connection_->atoms().utf8_string);
}

void NativeWindow::set_app_id(std::string_view app_id) {
  // Instance and class, each ending in a zero byte.
  std::string names;
  // "app" becomes "app", zero, "app", zero: 8 bytes, the same word serving as instance and class.
  names.append(app_id).push_back('\0');
  names.append(app_id).push_back('\0');
  set_text(connection_->xcb(), window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, names);
}

NativeWindow::Geometry NativeWindow::geometry() const {
  xcb_connection_t* xcb = connection_->xcb();
  const auto size_cookie = xcb_get_geometry(xcb, window_);
  // The position in the geometry reply is relative to the parent, which is often a frame the
  // window manager put around the window. Translating the window's own corner to the root gives
  // its place on the screen. Both requests go out before the first wait; a missing reply leaves
  // its fields at their defaults.
  const auto place_cookie = xcb_translate_coordinates(xcb, window_, connection_->root(), 0, 0);
  Geometry geometry;
  if (xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(xcb, size_cookie, nullptr)) {
    geometry.width = size->width;
    geometry.height = size->height;
    std::free(size);
  }
  if (xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(xcb, place_cookie, nullptr)) {
    geometry.x = place->dst_x;
    geometry.y = place->dst_y;
    std::free(place);
  }
  return geometry;
}

void NativeWindow::move(std::int32_t x, std::int32_t y) {
  // The casts keep the bits of negative numbers, which the server reads as signed again, so
  // positions left of or above the root's origin work.
  const std::array<std::uint32_t, 2> values = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
  xcb_configure_window(connection_->xcb(), window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values.data());
}

void NativeWindow::resize(std::uint32_t width, std::uint32_t height) {
  const std::array<std::uint32_t, 2> values = {width, height};
  xcb_configure_window(connection_->xcb(), window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       values.data());
}

// Atoms are 32-bit items like cardinals, so the same reader serves. A window without the property
// has no states.
std::vector<xcb_atom_t> NativeWindow::states() const {
  return connection_->cardinal_property(window_, connection_->atoms().net_wm_state).value_or(std::vector<xcb_atom_t>{});
}

// Asks the server each time; to test several states, call states() once.
bool NativeWindow::has_state(xcb_atom_t state) const {
  const std::vector<xcb_atom_t> held = states();
  return std::find(held.begin(), held.end(), state) != held.end();
}

// Asks the window manager to change the states instead of writing the property, which it maintains
// for windows on show. One message carries up to two states, so that a pair such as the two
// directions of maximizing changes in one step.
void NativeWindow::change_states(StateChange change, xcb_atom_t first, xcb_atom_t second) {
  send_to_root(window_, connection_->atoms().net_wm_state,
               {static_cast<std::uint32_t>(change), first, second, kApplicationSource, 0});
}

// A window manager that supports the request decides on stacking and focus itself. Without one,
// the window is raised and focused directly.
void NativeWindow::activate() {
  if (connection_->window_manager_supports(connection_->atoms().net_active_window)) {
    send_to_root(window_, connection_->atoms().net_active_window, {kApplicationSource, XCB_CURRENT_TIME, 0, 0, 0});
    return;
  }
  const std::uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(connection_->xcb(), window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  // If the window later becomes unviewable, the focus goes to its parent.
  xcb_set_input_focus(connection_->xcb(), XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
}

void NativeWindow::iconify() {
  send_to_root(window_, connection_->atoms().wm_change_state, {kIconicState, 0, 0, 0, 0});
}

// The flag marks only the decorations field as valid, so the zeros around it are ignored. An
// undecorated window sends 2, 0, 0, 0, 0.
void NativeWindow::set_decorated(bool decorated) {
  const Atoms& atoms = connection_->atoms();
  // flags, functions, decorations (all or none), input mode, status
  set_property<std::uint32_t>(connection_->xcb(), window_, atoms.motif_wm_hints, atoms.motif_wm_hints,
                              {kMotifDecorationsFlag, 0, decorated ? 1u : 0u, 0, 0});
}

// Hands a drag that began in the window over to the window manager, which then moves or resizes
// it. The position is the pointer's, in root coordinates.
void NativeWindow::move_resize(std::int32_t x, std::int32_t y, std::uint32_t direction, std::uint32_t button) {
  send_to_root(window_, connection_->atoms().net_wm_moveresize,
               {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), direction, button, kApplicationSource});
}

// A reply carries the ping's data unchanged but names the root as its window, which is how the
// window manager tells it from a ping.
void NativeWindow::answer_ping(const Message& ping) { send_to_root(connection_->root(), connection_->atoms().wm_protocols, ping); }

// Each message is sent to the root, whatever window it is about; `about` only fills the event's
// window field.
void NativeWindow::send_to_root(xcb_window_t about, xcb_atom_t type, const Message& data) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = about;
  event.type = type;
  std::copy(data.begin(), data.end(), event.data.data32);
  // The mask selects who receives the event: the window manager is the client that listens for
  // substructure redirects on the root.
  xcb_send_event(connection_->xcb(), 0, connection_->root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
}

}  // namespace zuda_x11
