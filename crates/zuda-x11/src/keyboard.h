#pragma once

// Keyboard: the core keyboard of the X server as xkbcommon models it, kept
// current by the XKB events the server sends, one per session.
//
//   - keymap and state come from the server (xkbcommon-x11); a new keyboard
//     or a changed map rebuilds both, a state change updates the state;
//   - auto-repeat is detectable: a held key repeats its press, and its one
//     release comes when it is let go;
//   - the layout is named by the XKB rules the server was set up with
//     (_XKB_RULES_NAMES on the root: "de") and by the keymap ("German"); the
//     key-equivalent mapper follows it. A change of either is reported once,
//     after keymap and mapper have been rebuilt. setxkbmap loads the keymap
//     first and names its rules after, so a new keymap alone waits for the
//     rules unless they already changed;
//   - the modifiers are reported to the window that has the keyboard focus
//     (set_focus), each time the state changes.
//
// Life cycle: the session opens it with the connection and hands it the
// connection's events first (handle()); windows ask it to translate their
// keys. Threads: the main thread only.

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "x_connection.h"
#include "xstd/error.h"
#include "zuda/keyboard/key_event.h"
#include "zuda/platform/keyboard_mapper.h"

namespace zuda_x11 {

// The layout in use, as the rules and the keymap name it.
struct KeyboardLayoutNames {
  std::string id;
  std::string name;

  friend bool operator==(const KeyboardLayoutNames&, const KeyboardLayoutNames&) = default;
};

// Where the keyboard's modifier changes go: the focused window.
class ModifiersListener {
 public:
  virtual void modifiers_changed(const zuda::keyboard::ModifiersChangedEvent& event) = 0;

 protected:
  ~ModifiersListener() = default;
};

class Keyboard {
 public:
  // Fails when the server has no usable XKB extension.
  static xstd::Result<std::unique_ptr<Keyboard>> open(XConnection& connection);
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // Takes the XKB events and the changes of the root's rules names; false
  // for every other event.
  bool handle(_XEvent& event);

  // The keystroke of a key of the core keyboard in the current state.
  std::optional<zuda::keyboard::Keystroke> translate(std::uint32_t keycode) const;
  zuda::keyboard::ModifiersChangedEvent modifiers() const;
  const KeyboardLayoutNames& layout() const { return layout_; }
  const std::shared_ptr<zuda::platform::PlatformKeyboardMapper>& mapper() const { return mapper_; }

  // Called once the keymap and mapper of a new layout are in place.
  void on_layout_change(std::function<void()> callback) { on_layout_change_ = std::move(callback); }
  // The window with the keyboard focus hears the modifier changes. A window
  // that loses the focus, or goes, clears itself: a window that already
  // took the focus keeps it.
  void set_focus(ModifiersListener* listener) { focus_ = listener; }
  void clear_focus(const ModifiersListener* listener) {
    if (focus_ == listener) focus_ = nullptr;
  }

  struct Private {};
  Keyboard(Private, XConnection& connection);

 private:
  xstd::Result<void> load_keymap();
  KeyboardLayoutNames read_layout() const;
  // Reports the layout when it differs from the one reported last.
  void layout_may_have_changed();

  struct Unref {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
  };

  XConnection& connection_;
  std::int32_t device_ = -1;
  int event_base_ = 0;
  xcb_atom_t rules_names_ = XCB_ATOM_NONE;
  std::unique_ptr<xkb_context, Unref> context_;
  std::unique_ptr<xkb_keymap, Unref> keymap_;
  std::unique_ptr<xkb_state, Unref> state_;
  KeyboardLayoutNames layout_;
  std::shared_ptr<zuda::platform::PlatformKeyboardMapper> mapper_;
  std::function<void()> on_layout_change_;
  ModifiersListener* focus_ = nullptr;
};

}  // namespace zuda_x11
