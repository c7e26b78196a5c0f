/*
 * Parses keystrokes written as dash-separated words and decides whether a typed keystroke
 * satisfies one in a binding. Parsing splits the source at its dashes, turns modifier words into
 * flags and takes the remaining component as the key. If only modifiers were written, one of them
 * becomes the key. Matching first tries the text the key produced and then the key with its exact
 * modifiers.
 */
#include "zuda/keyboard/keystroke.h"

#include <array>
#include <utility>
#include <vector>

#include "xstd/shared_string.h"

namespace zuda::keyboard {
namespace {

constexpr char to_lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower_ascii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = to_lower_ascii(c);
  return lowered;
}

// The flag a modifier word sets, or null for any other component.
bool Modifiers::*modifier_flag(std::string_view component) {
  static constexpr std::array<std::pair<std::string_view, bool Modifiers::*>, 8> words{{
      {"ctrl", &Modifiers::control},
      {"alt", &Modifiers::alt},
      {"shift", &Modifiers::shift},
      {"fn", &Modifiers::function},
      {"cmd", &Modifiers::platform},
      {"super", &Modifiers::platform},
      {"win", &Modifiers::platform},
      {"secondary", &Modifiers::platform},
  }};
  // The longest word, "secondary", has 9 characters, so longer components skip the lowered copy.
  if (component.size() > 9) return nullptr;
  const std::string lowered = lower_ascii(component);
  for (const auto& [word, flag] : words)
    if (lowered == word) return flag;
  return nullptr;
}

// Yields one more component than there are dashes, empty ones included: "cmd--" gives "cmd", ""
// and "". parse relies on those empty pieces to recognise the dash key.
std::vector<std::string_view> split_components(std::string_view source) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  for (std::size_t dash = source.find('-'); dash != std::string_view::npos; dash = source.find('-', start)) {
    components.push_back(source.substr(start, dash - start));
    start = dash + 1;
  }
  components.push_back(source.substr(start));
  return components;
}

// A keystroke without a key names the first modifier key that is held.
bool take_modifier_as_key(Modifiers& modifiers, std::string& key) {
  static constexpr std::array<std::pair<bool Modifiers::*, std::string_view>, 5> order{{
      {&Modifiers::shift, "shift"},
      {&Modifiers::control, "control"},
      {&Modifiers::alt, "alt"},
      {&Modifiers::platform, "platform"},
      {&Modifiers::function, "function"},
  }};
  for (const auto& [flag, name] : order) {
    if (modifiers.*flag) {
      // The flag is cleared so the key does not also count as its own modifier: "ctrl-shift" ends
      // as key "shift" with only control set.
      modifiers.*flag = false;
      key = name;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string InvalidKeystrokeError::debug_text() const {
  return "InvalidKeystrokeError { keystroke: " + xstd::debug_quoted(keystroke) + " }";
}

std::expected<Keystroke, InvalidKeystrokeError> Keystroke::parse(std::string_view source) {
  const auto invalid = [&] { return std::unexpected(InvalidKeystrokeError{std::string(source)}); };
  const std::vector<std::string_view> components = split_components(source);

  Keystroke keystroke;
  std::optional<std::string> key;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string_view component = components[i];
    if (const auto flag = modifier_flag(component)) {
      keystroke.modifiers.*flag = true;
      continue;
    }
    if (i + 1 == components.size()) {
      // The last component is the key; "A" alone means shift-a.
      const bool single_upper = component.size() == 1 && component[0] >= 'A' && component[0] <= 'Z';
      // Longer names are lowered without adding shift, so "Enter" is just "enter".
      if (single_upper) keystroke.modifiers.shift = true;
      key = lower_ascii(component);
      break;
    }
    const std::string_view next = components[i + 1];
    if (next.empty()) {
      // "cmd--", "-", "a-": the key is the dash itself.
      if (source.empty() || source.back() != '-') return invalid();
      key = "-";
      break;
    }
    if (next.size() >= 2 && next.front() == '>') {
      // "s->ß": key as written, with the text it produces.
      key = std::string(component);
      keystroke.key_text = std::string(next.substr(1));
      // Together with the loop's own increment this steps past the component holding the text,
      // which would otherwise be parsed as a key.
      ++i;
      continue;
    }
    // A component that is no modifier may not be followed by an ordinary one: "a-b" fails.
    return invalid();
  }

  if (key) {
    keystroke.key = std::move(*key);
  } else if (!take_modifier_as_key(keystroke.modifiers, keystroke.key)) {
    return invalid();
  }
  return keystroke;
}

bool Keystroke::should_match(const KeybindingKeystroke& target) const {
  // Alt, shift or function may have been spent on producing the text, so their typed state is
  // ignored here. Alt-s that yields "ß" matches a binding for plain "ß", but control and platform
  // must still agree.
  if (key_text && *key_text != key && target.key == *key_text && target.modifiers.control == modifiers.control &&
      target.modifiers.platform == modifiers.platform && !target.modifiers.alt && !target.modifiers.shift &&
      !target.modifiers.function) {
    return true;
  }
  return target.modifiers == modifiers && target.key == key;
}

}  // namespace zuda::keyboard
