// Undo, redo, copy and cut in a focused text field, by its keys: grouping
// on the virtual clock, the history's limit, what a masked field keeps off
// the clipboard, and the redo a new edit drops.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "headless/text_field/text_field.h"
#include "text_field/component_scenario.h"
#include "xstd/shared_string.h"
#include "zuda/clipboard/clipboard_item.h"

namespace headless::text_field {
namespace {

using namespace std::chrono_literals;
using Scenario = headless::testing::ComponentScenario<TextField>;
using Window = zuda::window::Window;

// The edits fall at 0, 300 and 600 ms of virtual time, so they form one group: a single undo
// empties the field, and a single redo brings back "abc" with the caret at its end.
TEST(TextFieldHistory, TypingWithinASecondUndoesAndRedoesAsOne) {
  Scenario scenario(text_field_entity);
  scenario.focus();
  for (const char* c : {"a", "b", "c"}) {
    scenario.type(c);
    scenario.run(300ms);
  }
  scenario.key("ctrl-z");
  EXPECT_EQ(scenario.text(), "");
  scenario.key("ctrl-shift-z");
  EXPECT_EQ(scenario.text(), "abc");
  EXPECT_EQ(scenario.caret(), 3u);
}

TEST(TextFieldHistory, APauseOfMoreThanASecondStartsAGroup) {
  Scenario scenario(text_field_entity);
  scenario.focus();
  scenario.type("a");
  scenario.type("b");
  // One millisecond past the second is enough to close the group. The first undo therefore removes
  // "c" alone, and the second removes "a" and "b" together.
  scenario.run(1001ms);
  scenario.type("c");
  scenario.key("ctrl-z");
  EXPECT_EQ(scenario.text(), "ab");
  scenario.key("ctrl-z");
  EXPECT_EQ(scenario.text(), "");
}

TEST(TextFieldHistory, EmptyStacksChangeNothing) {
  Scenario scenario(text_field_entity);
  scenario.focus();
  scenario.key("ctrl-z");
  scenario.key("ctrl-shift-z");
  EXPECT_EQ(scenario.text(), "");
  // The log holds just the focus event, so undo and redo on empty stacks must not report a change
  // even though the text is the same.
  EXPECT_TRUE(scenario.log().size() == 1 && scenario.log().front() == "Focused") << "no change emitted";
}

TEST(TextFieldHistory, The1001stRecordDropsTheOldest) {
  Scenario scenario(text_field_entity);
  scenario.focus();
  scenario.type("x");
  // The input method is called directly to avoid drawing a frame for each of the thousand edits.
  // With the "x" before them they make 1001 records, one over the limit, so the record of "x" is
  // the one lost. The remaining thousand share a group, which is why one undo removes every "y".
  for (int i = 0; i < 1000; ++i) scenario.input_method().replace_text_in_range(std::nullopt, "y");
  scenario.frame();
  scenario.key("ctrl-z");
  EXPECT_EQ(scenario.text(), "x") << "the first record was dropped, so it stays";
  // The history is empty by now, so a further undo has no record with which to remove the "x".
  scenario.key("ctrl-z");
  EXPECT_EQ(scenario.text(), "x");
}

TEST(TextFieldHistory, ANewEditAfterUndoDropsTheRedo) {
  Scenario scenario(text_field_entity);
  scenario.focus();
  scenario.type("abc");
  // The pause puts "d" in a group of its own; otherwise the undo would take "abc" with it.
  scenario.run(2s);
  scenario.type("d");
  scenario.key("ctrl-z");
  EXPECT_EQ(scenario.text(), "abc");
  scenario.type("x");
  // Without the drop, this redo would bring back the "d" that was undone before "x" was typed.
  scenario.key("ctrl-shift-z");
  EXPECT_EQ(scenario.text(), "abcx") << "nothing stale replayed";
}

// A text set whole (a chosen prompt, the field emptied after a send or on
// a conversation switch) is one the records before it never described:
// undo and redo find nothing, and what is typed next undoes on its own.
TEST(TextFieldHistory, ATextSetWholeLeavesNothingEarlierToUndoOrRedo) {
  for (const bool notify : {false, true}) {
    SCOPED_TRACE(notify ? "set_text_notify_" : "set_text_");
    const std::string replacement = notify ? "Act as a terminal" : "";
    Scenario scenario(text_field_entity);
    scenario.focus();
    // The pauses build several separate groups from texts of different lengths and character
    // widths: 12 bytes of two-byte characters, then 16 bytes of ASCII, then " delta". Byte ranges
    // recorded for one of them do not fit the text set later.
    scenario.type("\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
    scenario.key("ctrl-a");
    scenario.key("backspace");
    scenario.run(2s);
    scenario.type("alpha beta gamma");
    scenario.run(2s);
    scenario.type(" delta");
    // After this undo both stacks hold something, so the setter has to clear the two of them for
    // the checks below to pass.
    scenario.key("ctrl-z");  // leaves " delta" to redo
    scenario.update([&](TextField& field, Scenario::Cx& cx, Window&) {
      if (notify) {
        field.set_text_notify_(xstd::SharedString(replacement), cx);
      } else {
        field.set_text_(xstd::SharedString(replacement), cx);
      }
    });
    scenario.frame();

    scenario.key("ctrl-z");
    EXPECT_EQ(scenario.text(), replacement);
    scenario.key("ctrl-shift-z");
    EXPECT_EQ(scenario.text(), replacement);
    // Moves the caret to the end first, so the "!" is appended wherever the setter left the caret.
    // Undoing it must stop at the replacement and not reach the older groups.
    scenario.key("end");
    scenario.type("!");
    scenario.key("ctrl-z");
    EXPECT_EQ(scenario.text(), replacement);
  }
}

TEST(TextFieldHistory, CompositionStepsWithinASecondFormOneGroup) {
  Scenario scenario(text_field_entity);
  scenario.focus();
  scenario.type("a");
  scenario.run(2s);
  // The first two calls write marked text, each replacing the composition before it, and the last
  // call replaces it with the final text. The steps fall at 0, 200 and 400 ms, so one undo removes
  // the whole composition without stopping at a half-composed state. The 2 s pause before them
  // keeps "a" out of the group.
  auto input_method = scenario.input_method();
  input_method.replace_and_mark_text_in_range(std::nullopt, "\xE3\x81\xAB", std::nullopt);
  scenario.run(200ms);
  input_method.replace_and_mark_text_in_range(std::nullopt, "\xE3\x81\xAB\xE3\x81\xBB", std::nullopt);
  scenario.run(200ms);
  input_method.replace_text_in_range(std::nullopt, "\xE6\x97\xA5\xE6\x9C\xAC");
  scenario.frame();
  EXPECT_EQ(scenario.text(), "a\xE6\x97\xA5\xE6\x9C\xAC");
  scenario.key("ctrl-z");
  EXPECT_EQ(scenario.text(), "a");
}

TEST(TextFieldClipboard, CutThenUndoRestoresTheTextWithTheCaretAfterIt) {
  Scenario scenario(text_field_entity);
  scenario.focus();
  scenario.type("hello world");
  // Separates the cut from the typing, so that undo restores "hello" without also removing the
  // typed text.
  scenario.run(2s);
  scenario.update([](TextField& field, Scenario::Cx& cx, Window&) {
    field.move_to(0, cx);
    field.select_to(5, cx);
  });
  scenario.key("ctrl-x");
  EXPECT_EQ(scenario.text(), " world");
  EXPECT_EQ(scenario.clipboard_text(), "hello");
  scenario.key("ctrl-z");
  EXPECT_EQ(scenario.text(), "hello world");
  // Undo does not bring back the selection of 0 to 5 that the cut was made from. The caret stands
  // at 5, just behind the restored word.
  EXPECT_EQ(scenario.caret(), 5u);
  EXPECT_EQ(scenario.selection(), std::nullopt);
}

// A copy with nothing selected must leave the clipboard as it was, not overwrite it with an empty
// string. The second copy, made with a selection, shows that the key does work in this field.
TEST(TextFieldClipboard, CopyWithoutASelectionKeepsTheClipboard) {
  Scenario scenario(text_field_entity);
  scenario.focus();
  scenario.write_clipboard(zuda::clipboard::ClipboardItem::new_string("kept"));
  scenario.type("abc");
  scenario.key("ctrl-c");
  EXPECT_EQ(scenario.clipboard_text(), "kept");
  scenario.key("ctrl-a");
  scenario.key("ctrl-c");
  EXPECT_EQ(scenario.clipboard_text(), "abc");
}

TEST(TextFieldClipboard, AMaskedFieldKeepsItsSecretOffTheClipboard) {
  Scenario scenario(text_field_entity);
  // The mask is set before the text is typed, so the field is masked for the whole test.
  scenario.with_state([](text_input::TextInputState& state) { state.masked = true; });
  scenario.focus();
  scenario.write_clipboard(zuda::clipboard::ClipboardItem::new_string("kept"));
  scenario.type("sk-secret");
  scenario.key("ctrl-a");
  scenario.key("ctrl-c");
  EXPECT_EQ(scenario.clipboard_text(), "kept");
  // Cut is copy plus delete, so a masked field has to refuse both halves. Deleting alone would
  // lose the text with no copy of it on the clipboard.
  scenario.key("ctrl-x");
  EXPECT_EQ(scenario.clipboard_text(), "kept");
  EXPECT_EQ(scenario.text(), "sk-secret") << "a cut that cannot copy deletes nothing";
}

}  // namespace
}  // namespace headless::text_field
