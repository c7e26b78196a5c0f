#pragma once

// X11KeyboardMapper: the key equivalents of the active XKB layout. Some
// layouts put the characters a binding is written with elsewhere (a German
// keyboard has ö where a US one has [); with key equivalents on, a binding
// written with the US character is remapped to the character of the active
// layout, so it stays on the same key.
//
// The layout is named as the XKB rules name it ("de", "fr", "gb"). Layouts
// without a table, and every input method, map nothing. A mapper is
// immutable; a layout change makes a new one.

#include <memory>
#include <optional>
#include <string_view>

#include "zuda/platform/keyboard_mapper.h"

namespace zuda_x11 {

class X11KeyboardMapper final : public zuda::platform::PlatformKeyboardMapper {
 public:
  explicit X11KeyboardMapper(std::string_view layout_id);

  zuda::keyboard::KeybindingKeystroke map_key_equivalent(zuda::keyboard::Keystroke keystroke,
                                                         bool use_key_equivalents) const override;
  const zuda::platform::KeyEquivalents* get_key_equivalents() const override {
    return key_equivalents_ ? &*key_equivalents_ : nullptr;
  }

 private:
  std::optional<zuda::platform::KeyEquivalents> key_equivalents_;
};

}  // namespace zuda_x11
