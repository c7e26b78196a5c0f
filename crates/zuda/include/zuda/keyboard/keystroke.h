#pragma once

// A keystroke is a key name, the text the key produced (when typed) and the
// modifier flags. Bindings, menus and tests write keystrokes as text:
//
//   "cmd-shift-z"   platform, shift, key "z"
//   "A"             shift, key "a"
//   "cmd--"         platform, key "-"
//   "alt-s->ß"      alt, key "s", produced text "ß"
//   "ctrl-shift"    control, key "shift" (a modifier key alone)
//
// Components are joined by "-" only; the modifier words are ctrl, alt, shift,
// fn, cmd, super, win and secondary (any ASCII case); the key comes last.
// Named keys are lower case ("enter", "tab", "escape", "left", "f5").

#include <compare>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zuda/keyboard/modifiers.h"

namespace zuda::keyboard {

// A keystroke text that does not parse; carries the whole source text.
struct InvalidKeystrokeError {
  std::string keystroke;

  friend bool operator==(const InvalidKeystrokeError&, const InvalidKeystrokeError&) = default;

  // "InvalidKeystrokeError { keystroke: \"a-b\" }"
  std::string debug_text() const;
};

struct KeybindingKeystroke;

struct Keystroke {
  std::string key;
  std::optional<std::string> key_text;
  Modifiers modifiers;

  static std::expected<Keystroke, InvalidKeystrokeError> parse(std::string_view source);

  // Whether this typed keystroke satisfies one keystroke of a binding. A
  // binding written as the produced character ("ß", "cmd-ß") matches however
  // the character was typed, whatever alt or shift the user held.
  bool should_match(const KeybindingKeystroke& target) const;

  friend auto operator<=>(const Keystroke&, const Keystroke&) = default;
};

// A keystroke as a binding stores it, after the platform's keyboard mapper
// (zuda/platform/keyboard_mapper.h) has seen it.
struct KeybindingKeystroke {
  std::string key;
  std::optional<std::string> key_text;
  Modifiers modifiers;

  KeybindingKeystroke() = default;
  explicit KeybindingKeystroke(Keystroke keystroke)
      : key(std::move(keystroke.key)), key_text(std::move(keystroke.key_text)), modifiers(keystroke.modifiers) {}

  friend auto operator<=>(const KeybindingKeystroke&, const KeybindingKeystroke&) = default;
};

}  // namespace zuda::keyboard
