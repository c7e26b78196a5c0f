#pragma once

#include <compare>
#include <string>

namespace zuda::keyboard {

// The modifier keys held with a key. `platform` is the command key of the
// system's bindings; on Linux the Super key sets it in typed keystrokes.
struct Modifiers {
  bool control = false;
  bool alt = false;
  bool shift = false;
  bool platform = false;
  bool function = false;

  friend auto operator<=>(const Modifiers&, const Modifiers&) = default;

  // "Modifiers { control: false, alt: true, shift: false, platform: false, function: false }"
  std::string debug_text() const;
};

}  // namespace zuda::keyboard
