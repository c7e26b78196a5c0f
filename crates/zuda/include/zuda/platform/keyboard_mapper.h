#pragma once

// Turns a written keystroke into the form a binding stores. A layout-aware
// mapper may remap keys to the active layout's equivalents; bindings of this
// program are built with DummyKeyboardMapper, which changes nothing.

#include <unordered_map>

#include "zuda/keyboard/keystroke.h"

namespace zuda::platform {

// Characters of the active layout that stand for the written ones.
using KeyEquivalents = std::unordered_map<char32_t, char32_t>;

class PlatformKeyboardMapper {
 public:
  virtual ~PlatformKeyboardMapper() = default;
  virtual keyboard::KeybindingKeystroke map_key_equivalent(keyboard::Keystroke keystroke,
                                                           bool use_key_equivalents) const = 0;
  // The layout's table, or null when there is none.
  virtual const KeyEquivalents* get_key_equivalents() const = 0;
};

class DummyKeyboardMapper final : public PlatformKeyboardMapper {
 public:
  keyboard::KeybindingKeystroke map_key_equivalent(keyboard::Keystroke keystroke, bool) const override {
    return keyboard::KeybindingKeystroke(std::move(keystroke));
  }
  const KeyEquivalents* get_key_equivalents() const override { return nullptr; }
};

}  // namespace zuda::platform
