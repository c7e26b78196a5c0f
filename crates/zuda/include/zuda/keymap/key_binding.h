#pragma once

// A key binding: one or more keystrokes bound to an action, optionally
// limited by a context predicate (absent: every context).
//
//   KeyBinding("cmd-shift-z", text_input::Redo{}, "TextInput")
//   KeyBinding("ctrl-k ctrl-c", Comment{})        // a two-keystroke sequence
//
// Bindings are literals of the program, so a keystroke or context text that
// does not parse is a programming error: the constructor stops the program.
// KeyBinding::load reports bad keystrokes as a value instead.
//
// A binding owns its action; copying clones the action and shares the predicate.

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "xlog/location.h"
#include "zuda/action/action.h"
#include "zuda/keyboard/keystroke.h"

namespace zuda::platform {
class PlatformKeyboardMapper;
}

namespace zuda::keymap {

class KeyBindingContextPredicate;
class Keymap;

class KeyBinding {
 public:
  template <action::ActionType A>
  KeyBinding(std::string_view keystrokes, A action, std::optional<std::string_view> context = std::nullopt,
             xlog::Location caller = xlog::Location::current())
      : KeyBinding(keystrokes, std::make_unique<A>(std::move(action)), context, caller) {}

  KeyBinding(std::string_view keystrokes, action::BoxedAction action, std::optional<std::string_view> context,
             xlog::Location caller = xlog::Location::current());

  // Splits `keystrokes` on white space and parses each part; the first part
  // that fails gives the error.
  static std::expected<KeyBinding, keyboard::InvalidKeystrokeError> load(
      std::string_view keystrokes, action::BoxedAction action,
      std::shared_ptr<const KeyBindingContextPredicate> predicate, bool use_key_equivalents,
      const platform::PlatformKeyboardMapper& mapper);

  KeyBinding(const KeyBinding& other);
  KeyBinding& operator=(const KeyBinding& other);
  KeyBinding(KeyBinding&&) noexcept = default;
  KeyBinding& operator=(KeyBinding&&) noexcept = default;
  ~KeyBinding();

  std::span<const keyboard::KeybindingKeystroke> keystrokes() const { return keystrokes_; }
  const action::Action& action() const { return *action_; }
  const std::shared_ptr<const KeyBindingContextPredicate>& predicate() const { return predicate_; }

 private:
  friend class Keymap;

  KeyBinding(std::vector<keyboard::KeybindingKeystroke> keystrokes, action::BoxedAction action,
             std::shared_ptr<const KeyBindingContextPredicate> predicate);

  std::vector<keyboard::KeybindingKeystroke> keystrokes_;
  action::BoxedAction action_;
  std::shared_ptr<const KeyBindingContextPredicate> predicate_;
};

}  // namespace zuda::keymap
