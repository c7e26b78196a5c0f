/*
 * Builds key bindings from text: a sequence of keystrokes, an action and an optional context
 * predicate. The public text constructor parses the context and passes everything to load, which
 * turns each word into a keystroke and runs it through the keyboard mapper. load reports a bad
 * keystroke to its caller, while that constructor treats bad input as fatal. Copies clone the
 * action but share the immutable predicate.
 */
#include "zuda/keymap/key_binding.h"

#include <fmt/format.h>

#include "detail/text.h"
#include "xstd/shared_string.h"
#include "xstd/white_space.h"
#include "xlog/fatal.h"
#include "zuda/keymap/key_binding_context_predicate.h"
#include "zuda/platform/keyboard_mapper.h"

namespace zuda::keymap {

KeyBinding::KeyBinding(std::string_view keystrokes, action::BoxedAction action,
                       std::optional<std::string_view> context, xlog::Location caller) {
  std::shared_ptr<const KeyBindingContextPredicate> predicate;
  if (context) {
    auto parsed = KeyBindingContextPredicate::parse(*context);
    if (!parsed) {
      // Execution must not continue past this call, since *parsed is read next. Passing caller
      // blames the place that wrote the binding.
      xlog::fatal(fmt::format("invalid key binding context {}: {}", xstd::debug_quoted(*context),
                              parsed.error().message()),
                  caller);
    }
    predicate = std::make_shared<const KeyBindingContextPredicate>(std::move(*parsed));
  }
  auto loaded = load(keystrokes, std::move(action), std::move(predicate), false, platform::DummyKeyboardMapper());
  if (!loaded) xlog::fatal(fmt::format("invalid key binding: {}", loaded.error().debug_text()), caller);
  *this = std::move(*loaded);
}

KeyBinding::KeyBinding(std::vector<keyboard::KeybindingKeystroke> keystrokes, action::BoxedAction action,
                       std::shared_ptr<const KeyBindingContextPredicate> predicate)
    : keystrokes_(std::move(keystrokes)), action_(std::move(action)), predicate_(std::move(predicate)) {}

std::expected<KeyBinding, keyboard::InvalidKeystrokeError> KeyBinding::load(
    std::string_view keystrokes, action::BoxedAction action,
    std::shared_ptr<const KeyBindingContextPredicate> predicate, bool use_key_equivalents,
    const platform::PlatformKeyboardMapper& mapper) {
  std::vector<keyboard::KeybindingKeystroke> parsed;
  std::string_view rest = detail::skip_white_space(keystrokes);
  // rest starts at a non-space character on each pass, so each pass consumes a word: "ctrl-k
  // ctrl-s" gives two keystrokes. Blank text gives none and still succeeds.
  while (!rest.empty()) {
    const std::string_view text = detail::take_while(rest, [](char32_t c) { return !xstd::is_white_space(c); });
    auto keystroke = keyboard::Keystroke::parse(text);
    if (!keystroke) return std::unexpected(std::move(keystroke.error()));
    parsed.push_back(mapper.map_key_equivalent(std::move(*keystroke), use_key_equivalents));
    rest = detail::skip_white_space(rest);
  }
  return KeyBinding(std::move(parsed), std::move(action), std::move(predicate));
}

// Dereferences other.action_, so the source must still own an action.
KeyBinding::KeyBinding(const KeyBinding& other)
    : keystrokes_(other.keystrokes_), action_(other.action_->boxed_clone()), predicate_(other.predicate_) {}

KeyBinding& KeyBinding::operator=(const KeyBinding& other) {
  // Copying into a temporary first leaves this binding intact if the copy throws. The temporary
  // must select move assignment, or this operator would call itself endlessly.
  if (this != &other) *this = KeyBinding(other);
  return *this;
}

KeyBinding::~KeyBinding() = default;

}  // namespace zuda::keymap
