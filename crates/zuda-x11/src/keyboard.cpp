/*
 * Keeps an xkbcommon copy of the server's keyboard in step with its events. open() asks for the
 * events first, then loads the keymap and state, reads the layout names, which need both, and
 * builds the mapper from them. After that handle() reloads the pair or updates the state, and
 * layout_may_have_changed() compares fresh names with the stored ones before it swaps the mapper
 * and calls back. Keys and modifiers are answered from the stored state, so events must reach
 * handle() before a key that depends on them is translated.
 */
#include "keyboard.h"

#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "key_translation.h"
#include "keyboard_mapper.h"
#include "xlog/xlog.h"
// Last: Xlib's macros must not meet the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace zuda_x11 {
namespace {

// The parts are views into text, which must outlive them. Empty parts are kept: "a,,b" gives
// three.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t end = text.find(separator); end != std::string_view::npos; end = text.find(separator, start)) {
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// The 0 lets the server create the atom if it is missing, so a property set later is still
// recognised.
xcb_atom_t intern(xcb_connection_t* xcb, std::string_view name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      xcb, xcb_intern_atom(xcb, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

// Adds property changes of the root to what this client hears from it,
// keeping whatever else it already listens to there.
void listen_to_root_properties(xcb_connection_t* xcb, xcb_window_t root) {
  std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  if (xcb_get_window_attributes_reply_t* attributes =
          xcb_get_window_attributes_reply(xcb, xcb_get_window_attributes(xcb, root), nullptr)) {
    // The request below replaces this client's whole event mask on the root, so the bits already
    // set are put back in.
    mask |= attributes->your_event_mask;
    std::free(attributes);
  }
  xcb_change_window_attributes(xcb, root, XCB_CW_EVENT_MASK, &mask);
}

}  // namespace

xstd::Result<std::unique_ptr<Keyboard>> Keyboard::open(XConnection& connection) {
  xcb_connection_t* xcb = connection.xcb();
  if (xkb_x11_setup_xkb_extension(xcb, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                  XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr) != 1) {
    return xstd::fail("the X server has no usable keyboard extension (XKB)");
  }
  auto keyboard = std::make_unique<Keyboard>(Private{}, connection);
  keyboard->device_ = xkb_x11_get_core_keyboard_device_id(xcb);
  if (keyboard->device_ < 0) return xstd::fail("the X server names no core keyboard");

  Display* display = connection.display();
  int opcode = 0;
  int error_base = 0;
  int major = XkbMajorVersion;
  int minor = XkbMinorVersion;
  // XKB events of every kind share one event type, stored in event_base_ here; handle() tells them
  // apart by xkb_type.
  if (XkbQueryExtension(display, &opcode, &keyboard->event_base_, &error_base, &major, &minor) != True) {
    return xstd::fail("Xlib cannot use the keyboard extension (XKB)");
  }
  constexpr unsigned kEvents = XkbNewKeyboardNotifyMask | XkbMapNotifyMask | XkbStateNotifyMask;
  XkbSelectEvents(display, XkbUseCoreKbd, kEvents, kEvents);
  Bool detectable = False;
  // Without this a held key sends a release before each repeated press.
  XkbSetDetectableAutoRepeat(display, True, &detectable);
  if (detectable != True) XLOG_WARN("the X server cannot tell held keys from repeated presses");

  keyboard->rules_names_ = intern(xcb, "_XKB_RULES_NAMES");
  // Listening starts before the rules are read, so a change in between arrives as an event and is
  // not lost.
  listen_to_root_properties(xcb, connection.root());
  XTRY(keyboard->load_keymap());
  keyboard->layout_ = keyboard->read_layout();
  keyboard->mapper_ = std::make_shared<X11KeyboardMapper>(keyboard->layout_.id);
  connection.flush();
  return keyboard;
}

Keyboard::Keyboard(Private, XConnection& connection)
    : connection_(connection), context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

Keyboard::~Keyboard() = default;

xstd::Result<void> Keyboard::load_keymap() {
  if (!context_) return xstd::fail("cannot make a keyboard context");
  // Both parts are built before either member changes: a failure keeps the old pair, and the state
  // is not left with a keymap it was not made from.
  std::unique_ptr<xkb_keymap, Unref> keymap(
      xkb_x11_keymap_new_from_device(context_.get(), connection_.xcb(), device_, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) return xstd::fail("cannot read the keyboard's keymap from the X server");
  std::unique_ptr<xkb_state, Unref> state(xkb_x11_state_new_from_device(keymap.get(), connection_.xcb(), device_));
  if (!state) return xstd::fail("cannot read the keyboard's state from the X server");
  keymap_ = std::move(keymap);
  state_ = std::move(state);
  return {};
}

KeyboardLayoutNames Keyboard::read_layout() const {
  const xkb_layout_index_t active = xkb_state_serialize_layout(state_.get(), XKB_STATE_LAYOUT_EFFECTIVE);
  KeyboardLayoutNames names;
  // rules, model, layouts, variants, options; the layouts one per group.
  const std::string rules = connection_.text_property(connection_.root(), rules_names_, XCB_ATOM_STRING);
  const std::vector<std::string_view> fields = split(rules, '\0');
  if (fields.size() > 2) {
    const std::vector<std::string_view> layouts = split(fields[2], ',');
    // With "us,de" and group 1 active the id is "de"; a group past the end of the list leaves it
    // empty.
    if (active < layouts.size()) names.id = std::string(layouts[active]);
  }
  if (const char* name = xkb_keymap_layout_get_name(keymap_.get(), active)) names.name = name;
  return names;
}

void Keyboard::layout_may_have_changed() {
  KeyboardLayoutNames names = read_layout();
  if (names == layout_) return;
  layout_ = std::move(names);
  // A new object rather than a changed one, so whoever still holds the old mapper keeps a
  // consistent table.
  mapper_ = std::make_shared<X11KeyboardMapper>(layout_.id);
  if (on_layout_change_) on_layout_change_();
}

bool Keyboard::handle(XEvent& event) {
  if (event.type == PropertyNotify) {
    if (event.xproperty.window != connection_.root() || event.xproperty.atom != rules_names_) return false;
    layout_may_have_changed();
    return true;
  }
  if (event.type != event_base_) return false;
  const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
  switch (xkb.any.xkb_type) {
    case XkbStateNotify: {
      // Comparing the effective layout limits the reading of names to real layout switches; a
      // press of shift alone normally leaves it unchanged.
      const xkb_layout_index_t before = xkb_state_serialize_layout(state_.get(), XKB_STATE_LAYOUT_EFFECTIVE);
      const XkbStateNotifyEvent& changed = xkb.state;
      // The server's masks and groups replace the old ones whole, so the state does not have to be
      // built up from single key events.
      xkb_state_update_mask(state_.get(), changed.base_mods, changed.latched_mods, changed.locked_mods,
                            static_cast<xkb_layout_index_t>(changed.base_group),
                            static_cast<xkb_layout_index_t>(changed.latched_group),
                            static_cast<xkb_layout_index_t>(changed.locked_group));
      if (xkb_state_serialize_layout(state_.get(), XKB_STATE_LAYOUT_EFFECTIVE) != before) layout_may_have_changed();
      // Told after the update, because modifiers() reads state_.
      if (focus_ != nullptr) focus_->modifiers_changed(modifiers());
      return true;
    }
    case XkbNewKeyboardNotify:
    case XkbMapNotify: {
      // Events of other devices are taken but do not reload, as only the core keyboard is
      // modelled.
      if (xkb.any.device != static_cast<unsigned>(device_)) return true;
      if (auto loaded = load_keymap(); !loaded) {
        XLOG_ERROR("keeping the old keymap: {}", loaded.error().report());
        return true;
      }
      // The rules are named after the keymap is loaded: a new keymap under
      // the old rules waits for them.
      if (read_layout().id != layout_.id) layout_may_have_changed();
      return true;
    }
    default:
      return true;
  }
}

std::optional<zuda::keyboard::Keystroke> Keyboard::translate(std::uint32_t keycode) const {
  return translate_key(keymap_.get(), state_.get(), keycode);
}

zuda::keyboard::ModifiersChangedEvent Keyboard::modifiers() const { return modifiers_of(state_.get()); }

}  // namespace zuda_x11
