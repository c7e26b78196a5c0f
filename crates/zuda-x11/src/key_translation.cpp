/*
 * Turns a key code and the keyboard's state into a keystroke in three tries: fixed names by
 * symbol, function keys, then the characters the key types. The last asks characters() for the
 * plain and the shifted name in a scratch state, so modifiers such as control or caps lock do not
 * alter a key's name. command_layout() picks the layout that supplies these names when Super is
 * held or the active one types no ASCII. The text of such a key, by contrast, comes from the
 * caller's real state through typed_text(). Nothing is kept between calls.
 */
#include "key_translation.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace zuda_x11 {
namespace {

using zuda::keyboard::Keystroke;
using zuda::keyboard::Modifiers;

struct NamedKey {
  xkb_keysym_t sym;
  std::string_view name;
  std::string_view text;  // empty: the key types nothing
};

// Keys named by their symbol whatever the layout; the keypad's navigation
// keys (num lock off) are the same keys.
constexpr std::array kNamedKeys{
    NamedKey{XKB_KEY_Return, "enter", "\n"},   NamedKey{XKB_KEY_KP_Enter, "enter", "\n"},
    NamedKey{XKB_KEY_Tab, "tab", "\t"},        NamedKey{XKB_KEY_ISO_Left_Tab, "tab", ""},
    NamedKey{XKB_KEY_Escape, "escape", ""},    NamedKey{XKB_KEY_space, "space", " "},
    NamedKey{XKB_KEY_BackSpace, "backspace", ""},
    NamedKey{XKB_KEY_Up, "up", ""},            NamedKey{XKB_KEY_KP_Up, "up", ""},
    NamedKey{XKB_KEY_Down, "down", ""},        NamedKey{XKB_KEY_KP_Down, "down", ""},
    NamedKey{XKB_KEY_Left, "left", ""},        NamedKey{XKB_KEY_KP_Left, "left", ""},
    NamedKey{XKB_KEY_Right, "right", ""},      NamedKey{XKB_KEY_KP_Right, "right", ""},
    NamedKey{XKB_KEY_Delete, "delete", ""},    NamedKey{XKB_KEY_KP_Delete, "delete", ""},
    NamedKey{XKB_KEY_Home, "home", ""},        NamedKey{XKB_KEY_KP_Home, "home", ""},
    NamedKey{XKB_KEY_End, "end", ""},          NamedKey{XKB_KEY_KP_End, "end", ""},
    NamedKey{XKB_KEY_Prior, "pageup", ""},     NamedKey{XKB_KEY_KP_Prior, "pageup", ""},
    NamedKey{XKB_KEY_Next, "pagedown", ""},    NamedKey{XKB_KEY_KP_Next, "pagedown", ""},
    NamedKey{XKB_KEY_Insert, "insert", ""},    NamedKey{XKB_KEY_KP_Insert, "insert", ""},
    NamedKey{XKB_KEY_Help, "insert", ""},      NamedKey{XKB_KEY_Menu, "menu", ""},
};

// The accent a dead key stands for, so that it has a name of its own.
constexpr std::array<std::pair<xkb_keysym_t, std::string_view>, 8> kDeadAccents{{
    {XKB_KEY_dead_grave, "`"},
    {XKB_KEY_dead_acute, "\u00b4"},
    {XKB_KEY_dead_circumflex, "^"},
    {XKB_KEY_dead_tilde, "~"},
    {XKB_KEY_dead_diaeresis, "\u00a8"},
    {XKB_KEY_dead_cedilla, "\u00b8"},
    {XKB_KEY_dead_abovering, "\u02da"},
    {XKB_KEY_dead_caron, "\u02c7"},
}};

// The symbols F1 to F35 are consecutive, so the distance from F1 gives the number: F5 is 4 away
// and becomes "f5".
std::optional<std::string> function_key_name(xkb_keysym_t sym) {
  if (sym < XKB_KEY_F1 || sym > XKB_KEY_F35) return std::nullopt;
  return "f" + std::to_string(sym - XKB_KEY_F1 + 1);
}

// The first range covers the shift, control, lock, meta, alt, super and hyper symbols, the second
// the ISO locks, latches and group switches.
bool is_modifier_key(xkb_keysym_t sym) {
  return (sym >= XKB_KEY_Shift_L && sym <= XKB_KEY_Hyper_R) ||
         (sym >= XKB_KEY_ISO_Lock && sym <= XKB_KEY_ISO_Level5_Lock) || sym == XKB_KEY_Mode_switch ||
         sym == XKB_KEY_Num_Lock;
}

// The query gives -1 for a modifier the keymap does not know; comparing with 0 counts that as not
// held.
bool active(xkb_state* state, const char* modifier) {
  return xkb_state_mod_name_is_active(state, modifier, XKB_STATE_MODS_EFFECTIVE) > 0;
}

// Empty text does not count as ASCII: otherwise a layout whose A key types nothing would pass in
// command_layout().
bool is_ascii(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_lower_ascii_letter(char c) { return c >= 'a' && c <= 'z'; }

struct StateDeleter {
  void operator()(xkb_state* state) const { xkb_state_unref(state); }
};

xkb_mod_mask_t mask_of(xkb_keymap* keymap, const char* modifier) {
  const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, modifier);
  return index == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t{1} << index;
}

// What `keycode` types in layout `layout` with nothing held but, perhaps,
// shift, and num lock as it is; a dead key gives its accent. Empty when it
// types nothing.
std::string characters(xkb_keymap* keymap, xkb_keycode_t keycode, xkb_layout_index_t layout, bool shift,
                       bool num_lock) {
  const std::unique_ptr<xkb_state, StateDeleter> state(xkb_state_new(keymap));
  if (!state) return {};
  const xkb_mod_mask_t held = shift ? mask_of(keymap, XKB_MOD_NAME_SHIFT) : 0;
  const xkb_mod_mask_t locked = num_lock ? mask_of(keymap, XKB_MOD_NAME_NUM) : 0;
  // The layout goes in as the locked one with the other two at 0, so the effective layout is the
  // requested one.
  xkb_state_update_mask(state.get(), held, 0, locked, 0, 0, layout);
  char text[64] = {};
  const int length = xkb_state_key_get_utf8(state.get(), keycode, text, sizeof text);
  // The length returned leaves out the final null and may exceed the buffer, so 64 or more means
  // the text was cut and is not used.
  if (length > 0 && static_cast<std::size_t>(length) < sizeof text) return std::string(text, length);
  // Dead keys have no text of their own and are looked up here: dead_circumflex gives "^".
  const xkb_keysym_t sym = xkb_state_key_get_one_sym(state.get(), keycode);
  for (const auto& [dead, accent] : kDeadAccents) {
    if (sym == dead) return std::string(accent);
  }
  return {};
}

// The layout that names keys when the command layer is asked for: the active
// one when its A key types ASCII, else the first that does.
xkb_layout_index_t command_layout(xkb_keymap* keymap, xkb_layout_index_t active_layout) {
  // AC01 is the XKB name of the first letter key in the home row. With the layouts "us,ru" and the
  // second one active it types a Cyrillic letter, so the loop settles on layout 0.
  const xkb_keycode_t a_key = xkb_keymap_key_by_name(keymap, "AC01");
  if (a_key == XKB_KEYCODE_INVALID) return active_layout;
  if (is_ascii(characters(keymap, a_key, active_layout, false, false))) return active_layout;
  const xkb_layout_index_t layouts = xkb_keymap_num_layouts(keymap);
  for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
    if (is_ascii(characters(keymap, a_key, layout, false, false))) return layout;
  }
  return active_layout;
}

std::string upper_ascii(std::string text) {
  for (char& c : text) {
    if (is_lower_ascii_letter(c)) c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The text a keystroke carries: none for control characters.
std::optional<std::string> typed_text(xkb_state* state, xkb_keycode_t keycode) {
  char text[64] = {};
  const int length = xkb_state_key_get_utf8(state, keycode, text, sizeof text);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) return std::nullopt;
  const auto first = static_cast<unsigned char>(text[0]);
  if (length == 1 && (first < 0x20 || first == 0x7f)) return std::nullopt;
  return std::string(text, length);
}

}  // namespace

zuda::keyboard::ModifiersChangedEvent modifiers_of(xkb_state* state) {
  return {.modifiers = {.control = active(state, XKB_MOD_NAME_CTRL),
                        .alt = active(state, XKB_MOD_NAME_ALT),
                        .shift = active(state, XKB_MOD_NAME_SHIFT),
                        .platform = active(state, XKB_MOD_NAME_LOGO),
                        .function = false},
          .capslock = active(state, XKB_MOD_NAME_CAPS)};
}

std::optional<Keystroke> translate_key(xkb_keymap* keymap, xkb_state* state, xkb_keycode_t keycode) {
  Modifiers modifiers = modifiers_of(state).modifiers;
  const xkb_keysym_t sym = xkb_state_key_get_one_sym(state, keycode);
  if (is_modifier_key(sym)) return std::nullopt;

  // These come before the naming by characters, which would call the space bar " " instead of
  // "space". Shift is kept here, so shift with tab, which gives ISO_Left_Tab, is still "tab" with
  // shift.
  for (const NamedKey& named : kNamedKeys) {
    if (named.sym != sym) continue;
    std::optional<std::string> text;
    if (!named.text.empty()) text.emplace(named.text);
    return Keystroke{.key = std::string(named.name), .key_text = std::move(text), .modifiers = modifiers};
  }
  if (std::optional<std::string> name = function_key_name(sym)) {
    return Keystroke{.key = *std::move(name), .key_text = std::nullopt, .modifiers = modifiers};
  }

  const xkb_layout_index_t active_layout = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
  const bool num_lock = active(state, XKB_MOD_NAME_NUM);
  std::string plain = characters(keymap, keycode, active_layout, false, num_lock);
  std::string shifted = characters(keymap, keycode, active_layout, true, num_lock);
  const xkb_layout_index_t naming = command_layout(keymap, active_layout);
  if (modifiers.platform || naming != active_layout) {
    std::string with_command = characters(keymap, keycode, naming, false, num_lock);
    std::string with_command_shift = characters(keymap, keycode, naming, true, num_lock);
    if (with_command != with_command_shift) {
      plain = std::move(with_command);
      shifted = std::move(with_command_shift);
    } else {
      // Where shift changes nothing in the naming layout, a lower-case name gets its capital by
      // hand; any other key keeps the shifted name of the active layout.
      if (std::ranges::any_of(with_command, is_lower_ascii_letter)) shifted = upper_ascii(with_command);
      plain = std::move(with_command);
    }
  }

  std::string key;
  // Shift stays only if the plain name is all a to z. The bytes of "ö" are above 0x7f, so with
  // shift the key becomes "Ö" and shift is dropped. An empty plain name passes the test too, so a
  // key that types nothing without shift ends with no keystroke.
  if (modifiers.shift && !std::ranges::all_of(plain, is_lower_ascii_letter)) {
    key = std::move(shifted);
    modifiers.shift = false;
  } else {
    key = std::move(plain);
  }
  if (key.empty()) return std::nullopt;

  std::optional<std::string> text;
  // Taken from the real state, so it can differ from the name: with caps lock on, the A key is "a"
  // but carries "A".
  if (!modifiers.control && !modifiers.platform) text = typed_text(state, keycode);
  return Keystroke{.key = std::move(key), .key_text = std::move(text), .modifiers = modifiers};
}

}  // namespace zuda_x11
