/*
 * Checks how key bindings move to the characters that a keyboard layout types. A table of cases
 * builds a mapper from a layout name, maps a parsed binding and compares the result with a parsed
 * expectation. A second test looks at the tables behind the mapper, where a layout without one
 * yields a null pointer and leaves bindings as they are.
 */
#include "keyboard_mapper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zuda_x11 {
namespace {

using zuda::keyboard::Keystroke;

struct MapperCase {
  std::string label;
  std::string layout;
  std::string binding;
  bool use_key_equivalents;
  std::string expected;
};

TEST(KeyboardMapper, BindingKeysMoveToTheLayoutsCharacters) {
  const std::vector<MapperCase> cases{
      {"German [ is ö", "de", "ctrl-[", true, "ctrl-ö"},
      {"German / is ß", "de", "ctrl-/", true, "ctrl-ß"},
      {"Austrian shares the German table", "at", "ctrl-]", true, "ctrl-ä"},
      {"key equivalents off", "de", "ctrl-[", false, "ctrl-["},
      {"a letter the table lacks", "de", "ctrl-a", true, "ctrl-a"},
      {"a named key", "de", "f1", true, "f1"},
      {"French 2 is é", "fr", "ctrl-2", true, "ctrl-é"},
      {"Belgian shares the French table", "be", "ctrl-1", true, "ctrl-&"},
      {"British # is £", "gb", "#", true, "£"},
      {"Irish shares the British table", "ie", "#", true, "£"},
      {"Brazilian", "br", "/", true, "ç"},
      {"Albanian", "al", ";", true, "ç"},
      {"Maltese", "mt", "[", true, "ġ"},
      {"Canadian", "ca", "/", true, "é"},
      {"US has no table", "us", "ctrl-[", true, "ctrl-["},
  };
  for (const MapperCase& c : cases) {
    SCOPED_TRACE(c.label);
    const X11KeyboardMapper mapper(c.layout);
    // Parse results are dereferenced unchecked, so strings added to the table must be valid
    // keystrokes.
    const Keystroke binding = *Keystroke::parse(c.binding);
    const Keystroke expected = *Keystroke::parse(c.expected);
    const zuda::keyboard::KeybindingKeystroke mapped = mapper.map_key_equivalent(binding, c.use_key_equivalents);
    EXPECT_EQ(mapped.key, expected.key);
    // Modifiers and key text are compared with the binding, not the expectation: for "ctrl-[" on
    // "de" the key becomes ö, while ctrl and the original key text stay.
    EXPECT_EQ(mapped.modifiers, binding.modifiers);
    EXPECT_EQ(mapped.key_text, binding.key_text);
  }
}

TEST(KeyboardMapper, OnlyLayoutsWithATableHaveOne) {
  ASSERT_NE(X11KeyboardMapper("de").get_key_equivalents(), nullptr);
  // The sizes pin the tables, so adding or removing an entry means changing the number here.
  EXPECT_EQ(X11KeyboardMapper("de").get_key_equivalents()->size(), 23u);
  EXPECT_EQ(X11KeyboardMapper("fr").get_key_equivalents()->size(), 36u);
  EXPECT_EQ(X11KeyboardMapper("us").get_key_equivalents(), nullptr);
  EXPECT_EQ(X11KeyboardMapper("").get_key_equivalents(), nullptr);
  // The dummy mapper, which bindings are built with, changes nothing.
  const zuda::platform::DummyKeyboardMapper dummy;
  EXPECT_EQ(dummy.map_key_equivalent(*Keystroke::parse("ctrl-["), true).key, "[");
}

}  // namespace
}  // namespace zuda_x11
