/*
 * Checks how a written keystroke becomes a key, a set of modifiers and optional typed text, and
 * how a typed keystroke is matched against a binding. Parsing and matching are table-driven, and
 * the matching test builds its bindings with the parser, so a parsing fault can surface there too.
 */
#include <gtest/gtest.h>

#include "zuda/keyboard/keystroke.h"

namespace zuda::keyboard {
namespace {

// Defaulted members let a table row name just the modifiers it sets.
struct Flags {
  bool control = false, alt = false, shift = false, platform = false, function = false;
};

Modifiers modifiers(Flags flags) {
  return Modifiers{flags.control, flags.alt, flags.shift, flags.platform, flags.function};
}

// The typed text defaults to absent, so only rows using the "->" form need to give it.
struct ParseCase {
  std::string_view source;
  std::string_view key;
  Flags flags;
  std::optional<std::string_view> key_text = std::nullopt;
};

// Names are matched without regard to case. A single ASCII capital means shift plus the lower-case
// key, but "AB" is lowered without shift and "Ä" stays as written. Hyphens separate parts, so
// "cmd+n" is one key. A modifier in last place becomes the key: "ctrl-shift" is the key shift with
// control held. "secondary" gives the platform modifier at this stage. After "->" comes the typed
// text, as in "alt-s->ß", and the capital in "S->X" is kept.
TEST(Keystroke, ParsesTheWrittenForms) {
  const ParseCase cases[] = {
      {"cmd-shift-z", "z", {.shift = true, .platform = true}},
      {"CTRL-Tab", "tab", {.control = true}},
      {"secondary-enter", "enter", {.platform = true}},
      {"super-a", "a", {.platform = true}},
      {"Win-a", "a", {.platform = true}},
      {"fn-f5", "f5", {.function = true}},
      {"shift-alt-left", "left", {.alt = true, .shift = true}},
      {"A", "a", {.shift = true}},
      {"shift-a", "a", {.shift = true}},
      {"cmd-A", "a", {.shift = true, .platform = true}},
      {"ctrl-ctrl-a", "a", {.control = true}},
      {"Enter", "enter", {}},
      {"AB", "ab", {}},
      {"Ä", "Ä", {}},
      {"cmd+n", "cmd+n", {}},
      {"option", "option", {}},
      {"cmd--", "-", {.platform = true}},
      {"-", "-", {}},
      {"a-", "-", {}},
      {"cmd-", "", {.platform = true}},
      {"", "", {}},
      {"shift", "shift", {}},
      {"ctrl-shift", "shift", {.control = true}},
      {"cmd-alt", "alt", {.platform = true}},
      {"fn", "function", {}},
      {"alt-s->ß", "s", {.alt = true}, "ß"},
      {"S->X", "S", {}, "X"},
      {"s->x-y", "y", {}, "x"},
  };
  for (const ParseCase& expected : cases) {
    const auto parsed = Keystroke::parse(expected.source);
    ASSERT_TRUE(parsed) << expected.source;
    EXPECT_EQ(parsed->key, expected.key) << expected.source;
    EXPECT_EQ(parsed->modifiers, modifiers(expected.flags))
        << expected.source << ": " << parsed->modifiers.debug_text();
    EXPECT_EQ(parsed->key_text, expected.key_text) << expected.source;
  }
}

// A modifier may not follow a key, as in "a-shift", and "control" isn't accepted in place of
// "ctrl". The error keeps the entire source, not the part that failed.
TEST(Keystroke, FailuresCarryTheWholeText) {
  for (const std::string_view source : {"a-b", "a-shift", "a--b", "s->", "cmd-control-x", "ctrl-s->ß-x-y"}) {
    const auto parsed = Keystroke::parse(source);
    ASSERT_FALSE(parsed) << source;
    EXPECT_EQ(parsed.error().keystroke, source);
  }
}

TEST(Keystroke, DebugForms) {
  EXPECT_EQ(Modifiers{.alt = true}.debug_text(),
            "Modifiers { control: false, alt: true, shift: false, platform: false, function: false }");
  // Quotes and control characters inside the keystroke are escaped, so the output stays on one
  // line.
  EXPECT_EQ(InvalidKeystrokeError{"a-\"b\"\t"}.debug_text(), "InvalidKeystrokeError { keystroke: \"a-\\\"b\\\"\\t\" }");
}

// A keystroke can match by its key with its modifiers or by the text it types. Alt-s typing ß fits
// "alt-s" and also plain "ß", where alt is taken as used up in producing the text. Modifiers must
// otherwise agree exactly: "s" fails because alt is held, and "shift-ß" asks for a modifier that
// isn't.
TEST(Keystroke, ShouldMatch) {
  const Keystroke alt_s_typing_eszett{"s", "ß", Modifiers{.alt = true}};
  const Keystroke ctrl_a{"a", std::nullopt, Modifiers{.control = true}};
  const Keystroke plain_a_with_text{"a", "a", Modifiers{}};
  struct Case {
    // Held by reference, so the keystrokes must be locals that outlive the table.
    const Keystroke& typed;
    std::string_view binding;
    bool matches;
  };
  const Case cases[] = {
      {alt_s_typing_eszett, "alt-s", true},
      {alt_s_typing_eszett, "ß", true},
      {alt_s_typing_eszett, "shift-ß", false},
      {alt_s_typing_eszett, "cmd-ß", false},
      {alt_s_typing_eszett, "s", false},
      {ctrl_a, "ctrl-a", true},
      {ctrl_a, "a", false},
      {ctrl_a, "ctrl-shift-a", false},
      {plain_a_with_text, "a", true},
      {plain_a_with_text, "alt-a", false},
  };
  for (const Case& c : cases) {
    const KeybindingKeystroke target(*Keystroke::parse(c.binding));
    EXPECT_EQ(c.typed.should_match(target), c.matches) << c.typed.key << " against " << c.binding;
  }
}

}  // namespace
}  // namespace zuda::keyboard
