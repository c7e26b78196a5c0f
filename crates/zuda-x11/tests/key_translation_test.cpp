/*
 * Feeds single keys of an XKB keymap through translate_key and compares the resulting Keystroke,
 * then checks modifiers_of on the same kind of state. Each case builds a TestKeymap from layout
 * names, derives a state with the held modifiers and the active layout, and looks its key up by
 * XKB name. A key's name and the text it types are compared separately, because shift, caps lock,
 * control and a non-Latin layout can make them differ.
 */
#include "key_translation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "xkb_test_keymap.h"

namespace zuda_x11 {
namespace {

using zuda::keyboard::Keystroke;
using zuda::keyboard::Modifiers;

// `active_layout` counts from zero within the comma-separated `layouts`, so 1 in "us,ru" selects
// ru. An empty `expected` means that the key yields no keystroke at all, unlike a keystroke that
// merely types no text.
struct TranslationCase {
  std::string label;
  const char* layouts;
  xkb_layout_index_t active_layout;
  std::vector<const char*> held;  // modifier names
  const char* key;                // the key's XKB name
  std::optional<Keystroke> expected;
};

// Shift stays among the modifiers when the key keeps its name, and is dropped when it has already
// changed the name: shift with AC01 gives "a" plus shift, typing "A", while shift with AE02 gives
// "@" with no modifier.
TEST(KeyTranslation, KeysAreNamedAsBindingsWriteThem) {
  const Modifiers none;
  const Modifiers shift{.shift = true};
  const Modifiers control{.control = true};
  const Modifiers platform{.platform = true};
  // Wrapped in an optional so that it compares directly with the result of translate_key; nullopt
  // as `text` stands for a key that types nothing.
  const auto keystroke = [](std::string key, Modifiers modifiers, std::optional<std::string> text) {
    return std::optional<Keystroke>(
        Keystroke{.key = std::move(key), .key_text = std::move(text), .modifiers = modifiers});
  };
  // With a second layout active, the name depends on its script: under "us,ru" AC01 is still named
  // "a" though it types a Cyrillic letter, while under "us,de" AD06 takes its German name "z".
  const std::vector<TranslationCase> cases{
      {"a", "us", 0, {}, "AC01", keystroke("a", none, "a")},
      {"shift-a keeps shift", "us", 0, {XKB_MOD_NAME_SHIFT}, "AC01", keystroke("a", shift, "A")},
      {"caps lock types upper case", "us", 0, {XKB_MOD_NAME_CAPS}, "AC01", keystroke("a", none, "A")},
      {"shift-2 is @ without shift", "us", 0, {XKB_MOD_NAME_SHIFT}, "AE02", keystroke("@", none, "@")},
      {"ctrl-a types nothing", "us", 0, {XKB_MOD_NAME_CTRL}, "AC01", keystroke("a", control, std::nullopt)},
      {"alt-a still types", "us", 0, {XKB_MOD_NAME_ALT}, "AC01", keystroke("a", Modifiers{.alt = true}, "a")},
      {"ctrl-enter keeps its newline", "us", 0, {XKB_MOD_NAME_CTRL}, "RTRN", keystroke("enter", control, "\n")},
      {"keypad enter", "us", 0, {}, "KPEN", keystroke("enter", none, "\n")},
      {"keypad 1 with num lock", "us", 0, {XKB_MOD_NAME_NUM}, "KP1", keystroke("1", none, "1")},
      {"keypad 1 without num lock is end", "us", 0, {}, "KP1", keystroke("end", none, std::nullopt)},
      {"tab", "us", 0, {}, "TAB", keystroke("tab", none, "\t")},
      {"shift-tab (left tab)", "us", 0, {XKB_MOD_NAME_SHIFT}, "TAB", keystroke("tab", shift, std::nullopt)},
      {"space", "us", 0, {}, "SPCE", keystroke("space", none, " ")},
      {"escape", "us", 0, {}, "ESC", keystroke("escape", none, std::nullopt)},
      {"backspace", "us", 0, {}, "BKSP", keystroke("backspace", none, std::nullopt)},
      {"f12", "us", 0, {}, "FK12", keystroke("f12", none, std::nullopt)},
      {"prior", "us", 0, {}, "PGUP", keystroke("pageup", none, std::nullopt)},
      {"next", "us", 0, {}, "PGDN", keystroke("pagedown", none, std::nullopt)},
      {"left", "us", 0, {}, "LEFT", keystroke("left", none, std::nullopt)},
      {"super-c", "us", 0, {XKB_MOD_NAME_LOGO}, "AB03", keystroke("c", platform, std::nullopt)},
      {"super-shift-c", "us", 0, {XKB_MOD_NAME_LOGO, XKB_MOD_NAME_SHIFT}, "AB03",
       keystroke("c", Modifiers{.shift = true, .platform = true}, std::nullopt)},
      {"German ö key", "de", 0, {}, "AC10", keystroke("ö", none, "ö")},
      {"German z and y swap", "de", 0, {}, "AD06", keystroke("z", none, "z")},
      {"German dead acute is named by its accent", "de", 0, {}, "AE12", keystroke("\u00b4", none, std::nullopt)},
      {"Russian A key is named a, types ф", "us,ru", 1, {}, "AC01", keystroke("a", none, "ф")},
      {"Russian ctrl at the A key", "us,ru", 1, {XKB_MOD_NAME_CTRL}, "AC01", keystroke("a", control, std::nullopt)},
      {"Russian shift at the A key", "us,ru", 1, {XKB_MOD_NAME_SHIFT}, "AC01", keystroke("a", shift, "Ф")},
      {"German second layout names its own keys", "us,de", 1, {XKB_MOD_NAME_CTRL}, "AD06",
       keystroke("z", control, std::nullopt)},
      {"a shift key alone gives nothing", "us", 0, {}, "LFSH", std::nullopt},
      {"a control key alone gives nothing", "us", 0, {XKB_MOD_NAME_CTRL}, "LCTL", std::nullopt},
  };
  for (const TranslationCase& c : cases) {
    SCOPED_TRACE(c.label);
    const TestKeymap keymap = TestKeymap::from_names(c.layouts);
    // A keymap that can't be built ends the whole test here, before it is used; a wrong
    // translation below fails its own case and lets the others run.
    ASSERT_TRUE(keymap.keymap);
    const auto state = keymap.state(c.held, c.active_layout);
    EXPECT_EQ(translate_key(keymap.keymap.get(), state.get(), keymap.key(c.key)), c.expected);
  }
}

TEST(KeyTranslation, ModifiersAndCapsLockComeFromTheState) {
  const TestKeymap keymap = TestKeymap::from_names("us");
  // Caps lock is held together with two real modifiers to show that it is reported in its own
  // field and not among the modifiers.
  const auto state = keymap.state({XKB_MOD_NAME_CTRL, XKB_MOD_NAME_LOGO, XKB_MOD_NAME_CAPS}, 0);
  EXPECT_EQ(modifiers_of(state.get()),
            (zuda::keyboard::ModifiersChangedEvent{.modifiers = {.control = true, .platform = true},
                                                   .capslock = true}));
  EXPECT_EQ(modifiers_of(keymap.state({}, 0).get()), zuda::keyboard::ModifiersChangedEvent{});
}

}  // namespace
}  // namespace zuda_x11
