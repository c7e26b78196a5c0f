/*
 * Checks how a keymap turns typed keystrokes and a stack of contexts into an ordered list of
 * bindings plus a pending flag. Bindings are pushed in batches, and both their push order and the
 * depth at which their predicates match decide precedence. The tests identify results by action
 * name, highest precedence first. Pending means that a longer sequence could still complete, so a
 * caller has to wait for more input before settling. Later tests cover lookup by action and the
 * Linux treatment of platform modifiers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "zuda/action/no_action.h"
#include "zuda/keymap/key_binding_context_predicate.h"
#include "zuda/keymap/keymap.h"
#include "zuda/platform/keyboard_mapper.h"
#include "key_contexts.h"

namespace keymap_actions {
// Declares the three distinguishable actions that the bindings carry; their registered names take
// the form "keymap_test::First".
ZUDA_ACTIONS(keymap_test, First, Second, Third)
}

namespace zuda::keymap {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using keymap_actions::First;
using keymap_actions::Second;
using keymap_actions::Third;
using NoAction = action::NoAction;

// Dereferences each parse result unchecked, so callers must pass text that parses.
std::vector<keyboard::Keystroke> typed(std::initializer_list<std::string_view> texts) {
  std::vector<keyboard::Keystroke> keystrokes;
  for (const std::string_view text : texts) keystrokes.push_back(*keyboard::Keystroke::parse(text));
  return keystrokes;
}

using testing::stack;

std::vector<std::string_view> action_names(const BindingsForInput& result) {
  std::vector<std::string_view> names;
  for (const KeyBinding& binding : result.bindings) names.push_back(binding.action().name());
  return names;
}

// Runs of spaces and tabs separate keystrokes, and leading or trailing ones add none, so the first
// text gives exactly two. Empty text loads successfully as a binding without keystrokes.
TEST(KeyBinding, LoadSplitsOnWhiteSpace) {
  const platform::DummyKeyboardMapper mapper;
  const auto two = KeyBinding::load("  ctrl-k  ctrl-c\t", std::make_unique<First>(), nullptr, false, mapper);
  ASSERT_TRUE(two);
  ASSERT_EQ(two->keystrokes().size(), 2u);
  EXPECT_EQ(two->keystrokes()[1].key, "c");
  EXPECT_TRUE(two->keystrokes()[1].modifiers.control);

  const auto none = KeyBinding::load("", std::make_unique<First>(), nullptr, false, mapper);
  ASSERT_TRUE(none);
  EXPECT_THAT(none->keystrokes(), IsEmpty());

  const auto bad = KeyBinding::load("ctrl-k a-b", std::make_unique<First>(), nullptr, false, mapper);
  ASSERT_FALSE(bad);
  // The error names just the keystroke that failed, not the whole sequence "ctrl-k a-b".
  EXPECT_EQ(bad.error().keystroke, "a-b");
}

// Cloning gives the copy an equal action at another address.
TEST(KeyBinding, CopiesCloneTheActionAndShareThePredicate) {
  const KeyBinding original("a", First{}, "Editor");
  const KeyBinding copy = original;
  EXPECT_NE(&copy.action(), &original.action());
  EXPECT_TRUE(copy.action().partial_eq(original.action()));
  EXPECT_EQ(copy.predicate(), original.predicate());
}

// The constructor for literals ends the process where load() returns an error. In the expected
// text the dots stand in for braces, which are special characters in a regular expression.
TEST(KeyBindingDeathTest, LiteralsThatDoNotParseStop) {
  EXPECT_DEATH(KeyBinding("a-b", First{}), "invalid key binding: InvalidKeystrokeError . keystroke: \"a-b\" .");
  EXPECT_DEATH(KeyBinding("a", First{}, "(Editor"), "invalid key binding context \"\\(Editor\": expected a '\\)'");
}

// First wins although it was pushed earlier, because Editor matches at depth 2 and Workspace at
// depth 1. Depth is compared before push order.
TEST(Keymap, DeeperContextWins) {
  Keymap keymap;
  keymap.push_key_bindings({KeyBinding("a", First{}, "Editor"), KeyBinding("a", Second{}, "Workspace")});
  const auto result = keymap.bindings_for_input(typed({"a"}), stack({"Workspace", "Editor"}));
  EXPECT_THAT(action_names(result), ElementsAre("keymap_test::First", "keymap_test::Second"));
  EXPECT_FALSE(result.pending);

  // Outside every context the bound predicates name, nothing matches.
  EXPECT_THAT(action_names(keymap.bindings_for_input(typed({"a"}), stack({"Pane"}))), IsEmpty());
}

// A binding without a predicate counts as matching at the deepest level, so here it ties with the
// Editor binding and push order decides.
TEST(Keymap, LaterBindingWinsATie) {
  Keymap keymap;
  keymap.push_key_bindings({KeyBinding("a", First{}, "Editor")});
  keymap.push_key_bindings({KeyBinding("a", Second{})});
  const auto result = keymap.bindings_for_input(typed({"a"}), stack({"Workspace", "Editor"}));
  EXPECT_THAT(action_names(result), ElementsAre("keymap_test::Second", "keymap_test::First"));
}

// NoAction suppresses what ranks below it and never appears in the result itself. In the first
// keymap it is the latest at the deepest level, so it hides both other bindings, including the one
// without a predicate.
TEST(Keymap, NoActionHidesLowerPrecedence) {
  Keymap later_no_action;
  later_no_action.push_key_bindings(
      {KeyBinding("escape", First{}, "Editor"), KeyBinding("escape", Second{}), KeyBinding("escape", NoAction{}, "Editor")});
  EXPECT_THAT(action_names(later_no_action.bindings_for_input(typed({"escape"}), stack({"Editor"}))), IsEmpty());

  Keymap earlier_no_action;
  // With the order reversed, First ranks above NoAction and survives.
  earlier_no_action.push_key_bindings({KeyBinding("escape", NoAction{}, "Editor"), KeyBinding("escape", First{}, "Editor")});
  EXPECT_THAT(action_names(earlier_no_action.bindings_for_input(typed({"escape"}), stack({"Editor"}))),
              ElementsAre("keymap_test::First"));

  // A shallower NoAction cannot hide a deeper binding.
  Keymap shallow_no_action;
  shallow_no_action.push_key_bindings({KeyBinding("escape", First{}, "Editor"), KeyBinding("escape", NoAction{}, "Workspace")});
  EXPECT_THAT(action_names(shallow_no_action.bindings_for_input(typed({"escape"}), stack({"Workspace", "Editor"}))),
              ElementsAre("keymap_test::First"));
}

// After ctrl-k, First is a full match, but the longer binding was pushed later and takes
// precedence, so the result carries the match and the pending flag together. The second keystroke
// then settles it: First no longer matches two keystrokes, and Second does.
TEST(Keymap, LongerBindingLeavesTheFirstKeystrokePending) {
  Keymap longer_later;
  longer_later.push_key_bindings({KeyBinding("ctrl-k", First{}), KeyBinding("ctrl-k ctrl-c", Second{})});
  const auto first = longer_later.bindings_for_input(typed({"ctrl-k"}), stack({"Editor"}));
  EXPECT_THAT(action_names(first), ElementsAre("keymap_test::First"));
  EXPECT_TRUE(first.pending);
  const auto both = longer_later.bindings_for_input(typed({"ctrl-k", "ctrl-c"}), stack({"Editor"}));
  EXPECT_THAT(action_names(both), ElementsAre("keymap_test::Second"));
  EXPECT_FALSE(both.pending);
  // A second keystroke that fits no sequence gives nothing; the lookup doesn't fall back to the
  // match for ctrl-k alone.
  EXPECT_THAT(action_names(longer_later.bindings_for_input(typed({"ctrl-k", "x"}), stack({"Editor"}))), IsEmpty());

  // A full match pushed later than the longer binding wins at once.
  Keymap longer_earlier;
  longer_earlier.push_key_bindings({KeyBinding("ctrl-k ctrl-c", Second{}), KeyBinding("ctrl-k", First{})});
  const auto result = longer_earlier.bindings_for_input(typed({"ctrl-k"}), stack({"Editor"}));
  EXPECT_THAT(action_names(result), ElementsAre("keymap_test::First"));
  EXPECT_FALSE(result.pending);

  // With no full match at all, an earlier longer binding still waits.
  Keymap only_longer;
  only_longer.push_key_bindings({KeyBinding("ctrl-k ctrl-c", Second{})});
  // Bindings without a predicate also apply with an empty context stack.
  const auto waiting = only_longer.bindings_for_input(typed({"ctrl-k"}), stack({}));
  EXPECT_THAT(action_names(waiting), IsEmpty());
  EXPECT_TRUE(waiting.pending);
}

// A NoAction on the same two keystrokes removes the reason to wait when it comes later. Pushed
// first, it leaves the later First binding pending.
TEST(Keymap, NoActionCancelsOnlyEarlierPendingBindings) {
  Keymap cancelled;
  cancelled.push_key_bindings({KeyBinding("ctrl-k ctrl-c", First{}), KeyBinding("ctrl-k ctrl-c", NoAction{})});
  EXPECT_FALSE(cancelled.bindings_for_input(typed({"ctrl-k"}), stack({})).pending);

  Keymap not_cancelled;
  not_cancelled.push_key_bindings({KeyBinding("ctrl-k ctrl-c", NoAction{}), KeyBinding("ctrl-k ctrl-c", First{})});
  EXPECT_TRUE(not_cancelled.bindings_for_input(typed({"ctrl-k"}), stack({})).pending);
}

// An empty sequence is trivially a prefix of any input, so it needs explicit exclusion. The empty
// string is among the keys because it parses to a keystroke with an empty key, which must not
// match either.
TEST(Keymap, EmptyBindingNeverMatches) {
  Keymap keymap;
  keymap.push_key_bindings({*KeyBinding::load("", std::make_unique<First>(), nullptr, false, platform::DummyKeyboardMapper())});
  for (const std::string_view key : {"a", "", "escape"}) {
    const auto result = keymap.bindings_for_input(typed({key}), stack({}));
    EXPECT_THAT(result.bindings, IsEmpty());
    EXPECT_FALSE(result.pending);
  }
}

// The version rises by one per push, not per binding, and an empty push counts: three pushes give
// 3. Bindings of one action come back in push order across batches, so c is followed by d.
TEST(Keymap, RecordsPositionsByActionAndCountsPushes) {
  Keymap keymap;
  keymap.push_key_bindings({});
  EXPECT_EQ(keymap.version(), 1u);
  keymap.push_key_bindings({KeyBinding("a", First{}), KeyBinding("b", Second{}), KeyBinding("c", First{})});
  keymap.push_key_bindings({KeyBinding("d", First{}), KeyBinding("e", First{})});
  EXPECT_EQ(keymap.version(), 3u);
  std::vector<std::string_view> keys;
  for (const KeyBinding* binding : keymap.action_bindings(First{})) keys.push_back(binding->keystrokes()[0].key);
  EXPECT_THAT(keys, ElementsAre("a", "c", "d", "e"));
  EXPECT_THAT(keymap.action_bindings(Third{}), IsEmpty());
}

// The default context has os=linux and Editor but no TextInput, so "b" is chosen for First. Second
// has no binding that fits that context, and its TextInput binding serves as the fallback. An
// action without bindings gives null.
TEST(Keymap, MenuShortcutPrefersBindingsOfTheDefaultContext) {
  Keymap keymap;
  keymap.push_key_bindings({KeyBinding("a", First{}, "TextInput"), KeyBinding("b", First{}, "os == linux && Editor"),
                            KeyBinding("c", Second{}, "TextInput")});
  ASSERT_NE(keymap.menu_shortcut(First{}), nullptr);
  EXPECT_EQ(keymap.menu_shortcut(First{})->keystrokes()[0].key, "b");
  EXPECT_EQ(keymap.menu_shortcut(Second{})->keystrokes()[0].key, "c");
  EXPECT_EQ(keymap.menu_shortcut(Third{}), nullptr);
}

// On Linux a cmd binding answers to control, so cmd-a and ctrl-a collide when their contexts are
// equal. The cmd binding wins in either push order, which is why the loop swaps the two.
TEST(Keymap, PlatformBindingsMeanControlAndWinCollisions) {
  for (const bool cmd_first : {true, false}) {
    Keymap keymap;
    std::vector<KeyBinding> bindings{KeyBinding("cmd-a", First{}, "Editor"), KeyBinding("ctrl-a", Second{}, "Editor")};
    if (!cmd_first) std::swap(bindings[0], bindings[1]);
    keymap.push_key_bindings(std::move(bindings));
    keymap.push_key_bindings({KeyBinding("ctrl-a", Third{}, "TextInput")});

    EXPECT_THAT(action_names(keymap.bindings_for_input(typed({"ctrl-a"}), stack({"Editor"}))),
                ElementsAre("keymap_test::First"))
        << "cmd first: " << cmd_first;
    // The Super key alone no longer reaches the binding.
    EXPECT_THAT(action_names(keymap.bindings_for_input(typed({"super-a"}), stack({"Editor"}))), IsEmpty());
    // A control binding of another context is not affected.
    EXPECT_THAT(action_names(keymap.bindings_for_input(typed({"ctrl-a"}), stack({"Editor", "TextInput"}))),
                ElementsAre("keymap_test::Third", "keymap_test::First"));
    // The losing binding is gone from lookup by action too, so a displaced shortcut isn't offered
    // for Second.
    EXPECT_THAT(keymap.action_bindings(Second{}), IsEmpty());
  }
}

// Both spellings of the platform modifier turn into control in both steps of the sequence, and the
// shift in the second step is kept.
TEST(Keymap, SecondarySequencesConvertEveryKeystroke) {
  Keymap keymap;
  keymap.push_key_bindings({KeyBinding("secondary-k cmd-shift-c", First{})});
  const auto result = keymap.bindings_for_input(typed({"ctrl-k", "ctrl-shift-c"}), stack({}));
  EXPECT_THAT(action_names(result), ElementsAre("keymap_test::First"));
}

// Pins the entries and their order, on which the choice of menu shortcuts depends: predicates such
// as "os == linux && Editor" are tested against this context.
TEST(Keymap, DefaultContextIsOneLinuxContext) {
  const auto contexts = default_context();
  ASSERT_EQ(contexts.size(), 1u);
  const ContextEntry* os = contexts[0].entry("os");
  ASSERT_NE(os, nullptr);
  EXPECT_EQ(os->value, "linux");
  std::vector<std::string> keys;
  for (const ContextEntry& entry : contexts[0].entries()) keys.push_back(entry.key.to_string());
  EXPECT_THAT(keys, ElementsAre("os", "Workspace", "Pane", "Editor"));
}

}  // namespace
}  // namespace zuda::keymap
