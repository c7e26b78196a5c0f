#pragma once

// Keymaps built from XKB layout names (the layouts of xkb-data), and states
// of them, for checking key translation without an X server.

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <vector>

namespace zuda_x11 {

struct XkbUnref {
  void operator()(xkb_context* context) const { xkb_context_unref(context); }
  void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
  void operator()(xkb_state* state) const { xkb_state_unref(state); }
};

struct TestKeymap {
  std::unique_ptr<xkb_context, XkbUnref> context;
  std::unique_ptr<xkb_keymap, XkbUnref> keymap;

  // `layouts` as setxkbmap takes them: "us", "us,ru".
  static TestKeymap from_names(const char* layouts) {
    TestKeymap made;
    made.context.reset(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    const xkb_rule_names names{
        .rules = "evdev", .model = "pc105", .layout = layouts, .variant = nullptr, .options = nullptr};
    made.keymap.reset(xkb_keymap_new_from_names(made.context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    return made;
  }

  // A state with the named modifiers held (caps and num lock locked) in `layout`.
  std::unique_ptr<xkb_state, XkbUnref> state(const std::vector<const char*>& held, xkb_layout_index_t layout) const {
    std::unique_ptr<xkb_state, XkbUnref> made(xkb_state_new(keymap.get()));
    xkb_mod_mask_t depressed = 0;
    xkb_mod_mask_t locked = 0;
    for (const char* name : held) {
      const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap.get(), name);
      EXPECT_NE(index, XKB_MOD_INVALID) << name;
      const bool lock = std::string_view(name) == XKB_MOD_NAME_CAPS || std::string_view(name) == XKB_MOD_NAME_NUM;
      (lock ? locked : depressed) |= xkb_mod_mask_t{1} << index;
    }
    xkb_state_update_mask(made.get(), depressed, 0, locked, 0, 0, layout);
    return made;
  }

  xkb_keycode_t key(const char* name) const {
    const xkb_keycode_t code = xkb_keymap_key_by_name(keymap.get(), name);
    EXPECT_NE(code, XKB_KEYCODE_INVALID) << name;
    return code;
  }
};

}  // namespace zuda_x11
