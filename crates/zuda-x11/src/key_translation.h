#pragma once

// Key translation: the keystroke a key gives, as bindings name it, from an
// XKB keymap, the keyboard's state and the key's code. Pure: it reads the
// keymap and state and changes neither, so it is checked offline with
// keymaps built from layout names.
//
// Naming a key:
//   - Named keys (enter, tab, escape, arrows, f1…f35, page keys…) by their
//     key symbol in the state, with fixed texts ("\n" for enter, "\t" for
//     tab, " " for space) and the shift the state holds.
//   - Any other key by the characters it types without and with shift in
//     the active layout. When Super is held, or the active layout's A key
//     types no ASCII letter (Cyrillic, Greek…), the key is named by the first
//     layout, from the active one on, whose A key does: so "ctrl-c" matches
//     on a Russian layout too.
//   - With shift, a key whose plain name is a lower-case ASCII letter keeps
//     shift ("shift-a"); any other key takes its shifted character and drops
//     shift ("@" for shift-2 on a US layout).
// The text a key types rides along only without control and Super.
// `platform` is Super; `function` is never set (no such modifier on X11).
// Modifier keys themselves and keys with no name give nothing: their
// effect reaches the window as a change of the modifiers.

#include <xkbcommon/xkbcommon.h>

#include <optional>

#include "zuda/keyboard/key_event.h"

namespace zuda_x11 {

// The held modifiers and caps lock, as the state has them.
zuda::keyboard::ModifiersChangedEvent modifiers_of(xkb_state* state);

// The keystroke of `keycode` pressed in `state`; none for a modifier key or
// a key that has no name.
std::optional<zuda::keyboard::Keystroke> translate_key(xkb_keymap* keymap, xkb_state* state, xkb_keycode_t keycode);

}  // namespace zuda_x11
