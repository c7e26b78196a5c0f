// The replace path and the input method, driven in UTF-16 units through the
// handler the focused input's element installed in the window: replacements
// and their history, validation and the disabled input; compositions; the
// text, bounds and character index the input method asks for.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/pixels.h"
#include "headless/testing/text_input.h"
#include "headless/text_input/text_input.h"

namespace headless::text_input {
namespace {

using geometry::Pixels;
using geometry::px;
using headless::testing::TextInputScenario;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using xstd::Range;
using Cx = zuda::entity::Context<TextInput>;

// Sets the text and puts the caret at `caret`.
void prepare(TextInputScenario& scenario, std::string_view text, std::size_t caret) {
  // The text has to be set before the caret is moved, since the caret's offset refers to the new
  // text.
  scenario.update([&](TextInput& input, Cx& cx, zuda::window::Window&) {
    input.set_text_(xstd::SharedString(text), cx);
    input.move_to(caret, cx);
  });
  scenario.frame();
  // Drops what setting the text and drawing the frame logged, so a test sees just the events of
  // its own action.
  scenario.clear_log();
}

// Runs each row in an input of its own and compares text, caret, selection, log and history. A
// replacement without a range takes the selection if there is one and otherwise inserts at the
// caret.
TEST(TextInputReplace, EdgeCases) {
  struct Case {
    const char* name;
    std::string_view text;
    std::size_t caret;
    // A nullptr here makes an empty function, which must not be called; the loop tests it first.
    std::function<void(TextInput&, Cx&)> setup;
    std::optional<Range> range;  // UTF-16
    std::string_view new_text;
    std::string_view expected_text;
    // Counted in bytes, unlike the range above. In the surrogate pair case the range 1 to 2 widens
    // to units 1 to 3, which are bytes 1 to 5; "x" replaces them and the caret lands at 2.
    std::size_t expected_caret;
    // False means neither an event nor a history record, with text and caret as they were.
    bool changed;
  };
  const auto digits_only = [](TextInput& input, Cx&) {
    // Accepts a text in which no character other than a digit is found, and so an empty one as
    // well.
    input.on_validate_([](std::string_view candidate) {
      return candidate.find_first_not_of("0123456789") == std::string_view::npos;
    });
  };
  const std::vector<Case> cases = {
      {"one letter into empty text", "", 0, nullptr, std::nullopt, "a", "a", 1, true},
      {"the selection is replaced", "hello", 0,
       [](TextInput& input, Cx& cx) { input.select_to(4, cx); }, std::nullopt, "J", "Jo", 1, true},
      {"a validator refuses a letter", "12", 2, digits_only, std::nullopt, "x", "12", 2, false},
      {"and accepts a digit", "12", 2, digits_only, std::nullopt, "3", "123", 3, true},
      {"a range ending inside a surrogate pair covers it", "a\xF0\x9D\x84\x9E" "b", 1, nullptr, Range{1, 2}, "x",
       "axb", 2, true},
      {"a range past the end clamps to it", "ab", 0, nullptr, Range{1, 9}, "c", "ac", 2, true},
      {"a disabled input changes nothing", "ab", 1,
       [](TextInput& input, Cx&) { input.state_ref_mut()->disabled = true; }, std::nullopt, "x", "ab", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextInputScenario scenario;
    scenario.focus();
    prepare(scenario, c.text, c.caret);
    // Runs after the text is in place, so the validator and the disabled flag act on the
    // replacement under test and not on the preparation.
    if (c.setup) scenario.update([&](TextInput& input, Cx& cx, zuda::window::Window&) { c.setup(input, cx); });
    // The setup may log something of its own, such as a change of selection, so the log is emptied
    // once more.
    scenario.clear_log();
    // Preparing the text may leave records behind, so the test compares the growth of the stack
    // and not its size.
    const std::size_t records_before =
        scenario.read([](const TextInputState& state) { return state.history.undo_stack().size(); });

    // Returns true for the refused letter and the disabled input too: the result does not tell
    // whether the text changed.
    ASSERT_TRUE(scenario.input_method().replace_text_in_range(c.range, c.new_text));
    EXPECT_EQ(scenario.text(), c.expected_text);
    EXPECT_EQ(scenario.caret(), c.expected_caret);
    // Replacing a selection also ends it. For "hello" with 0 to 4 selected, "J" leaves "Jo" with a
    // bare caret at 1.
    EXPECT_EQ(scenario.selection(), std::nullopt);
    const std::size_t records =
        scenario.read([](const TextInputState& state) { return state.history.undo_stack().size(); });
    if (c.changed) {
      EXPECT_THAT(scenario.log(), ElementsAre("Changed(" + std::string(c.expected_text) + ")", "notify"))
          << "the event, then the notification";
      EXPECT_EQ(records, records_before + 1);
    } else {
      EXPECT_THAT(scenario.log(), IsEmpty());
      EXPECT_EQ(records, records_before);
    }
  }
}

TEST(TextInputReplace, OneLetterIntoEmptyTextRecordsOneHistoryItem) {
  TextInputScenario scenario;
  scenario.focus();
  ASSERT_TRUE(scenario.input_method().replace_text_in_range(std::nullopt, "a"));
  scenario.read([](const TextInputState& state) {
    // The stack is compared whole, which works because the text is not set beforehand. The record
    // holds the replaced range and text, then the new range and text; both pairs are needed to go
    // back and forth.
    EXPECT_THAT(state.history.undo_stack(), ElementsAre(TextFieldHistoryItem({0, 0}, "", {0, 1}, "a")));
  });
}

TEST(TextInputReplace, TextForRangeAnswersTheClampedTail) {
  TextInputScenario scenario;
  scenario.focus();
  prepare(scenario, "hello", 0);
  // The range 3 to 10 reaches past the five characters of "hello". The answer carries the range it
  // really covers, 3 to 5, so the caller can tell that its request was shortened.
  const auto answer = scenario.input_method().text_for_range({3, 10});
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->first, "lo");
  EXPECT_EQ(answer->second, (Range{3, 5}));
  // An empty range at the end is valid: it answers an empty text and not the absence of one.
  EXPECT_EQ(scenario.input_method().text_for_range({5, 5})->first, "");
}

TEST(TextInputReplace, OnlyTheFocusedInputReceivesTheInputMethod) {
  TextInputScenario scenario;
  // Without focus there is no handler in the window, so the other tests call focus before they use
  // the input method.
  EXPECT_FALSE(scenario.input_method().has_handler());
  scenario.focus();
  EXPECT_TRUE(scenario.input_method().has_handler());
  EXPECT_EQ(scenario.input_method().selected_text_range(), std::nullopt) << "a caret alone is no selection";
}

TEST(TextInputComposition, MarksCommitsAndSurvivesANewText) {
  TextInputScenario scenario;
  scenario.focus();
  scenario.clear_log();
  auto ime = scenario.input_method();

  // "にほ" is 6 bytes, 2 UTF-16 units; the sub-range 2..2 puts the
  // selection at the composition's end.
  ASSERT_TRUE(ime.replace_and_mark_text_in_range(std::nullopt, "にほ", Range{2, 2}));
  EXPECT_EQ(ime.marked_text_range(), (Range{0, 2}));
  // The state keeps the mark in bytes while the input method is answered in UTF-16 units: 0 to 6
  // here and 0 to 2 above are the same two characters.
  EXPECT_EQ(scenario.read([](const TextInputState& state) { return state.marked_range; }), (Range{0, 6}));
  EXPECT_EQ(scenario.selection(), (Range{6, 6}));
  EXPECT_EQ(ime.selected_text_range(), (zuda::input::Utf16Selection{{2, 2}, false}));
  EXPECT_EQ(scenario.caret(), 0u) << "marking leaves the caret";

  // Committing replaces the composition, not the selection.
  ASSERT_TRUE(ime.replace_text_in_range(std::nullopt, "日本"));
  // Had the commit gone to the selection at 6, the text would read "にほ日本".
  EXPECT_EQ(scenario.text(), "日本");
  EXPECT_EQ(ime.marked_text_range(), std::nullopt);
  EXPECT_EQ(scenario.caret(), 6u);
  EXPECT_THAT(scenario.log(), ElementsAre("Changed(にほ)", "notify", "Changed(日本)", "notify"));

  // An empty composition step ends the composition and the selection.
  ASSERT_TRUE(ime.replace_and_mark_text_in_range(std::nullopt, "ご", std::nullopt));
  // Without a sub-range the selection goes to the end of the composition: it starts at byte 6
  // after "日本", and "ご" adds three bytes.
  EXPECT_EQ(scenario.selection(), (Range{9, 9}));
  ASSERT_TRUE(ime.replace_and_mark_text_in_range(std::nullopt, "", std::nullopt));
  // The empty step removes "ご" again and leaves the committed text before it untouched.
  EXPECT_EQ(scenario.text(), "日本");
  EXPECT_EQ(ime.marked_text_range(), std::nullopt);
  EXPECT_EQ(scenario.selection(), std::nullopt);

  // A new whole text in the middle of a composition ends it: the commit
  // that follows slices nothing out of range.
  ASSERT_TRUE(ime.replace_and_mark_text_in_range(std::nullopt, "にほんご", std::nullopt));
  // The composition covers bytes 6 to 18 at this point. Kept over a text of one byte, that range
  // would lie wholly outside it, so setting the text has to clear the mark.
  scenario.update([](TextInput& input, Cx& cx, zuda::window::Window&) { input.set_text_("a", cx); });
  EXPECT_EQ(ime.marked_text_range(), std::nullopt);
  ASSERT_TRUE(ime.replace_text_in_range(std::nullopt, "x"));
  // With the mark gone, the commit inserts at the caret, which the new text has put back to the
  // start.
  EXPECT_EQ(scenario.text(), "xa");
  EXPECT_EQ(scenario.caret(), 1u);
}

// Unmarking drops the mark but is no edit, so listeners hear of neither a change nor a
// notification.
TEST(TextInputComposition, UnmarkKeepsTheTextAndSaysNothing) {
  TextInputScenario scenario;
  scenario.focus();
  auto ime = scenario.input_method();
  ASSERT_TRUE(ime.replace_and_mark_text_in_range(std::nullopt, "ab", std::nullopt));
  scenario.clear_log();
  ASSERT_TRUE(ime.unmark_text());
  EXPECT_EQ(ime.marked_text_range(), std::nullopt);
  EXPECT_EQ(scenario.text(), "ab");
  EXPECT_THAT(scenario.log(), IsEmpty());
}

// The box stands at (10, 10); characters are 8 px wide and lines 26 px tall.
TEST(TextInputBounds, FollowTheScrollOffsetAndStartOnTheLineOfTheRangesStart) {
  TextInputScenario scenario;
  scenario.focus();
  prepare(scenario, "0123456789b123", 0);
  auto ime = scenario.input_method();

  // An empty range still has bounds with the height of a line, which gives the place of a caret:
  // five characters of 8 px to the right of the box's edge.
  const auto caret_at_5 = ime.bounds_for_range({5, 5});
  ASSERT_TRUE(caret_at_5.has_value());
  EXPECT_EQ(caret_at_5->origin.x, px(10 + 40));
  EXPECT_EQ(caret_at_5->origin.y, px(10));
  EXPECT_EQ(caret_at_5->size.height, px(26));

  scenario.update([](TextInput& input, Cx&, zuda::window::Window&) {
    // No frame follows, so the bounds must take the offset into account when asked and not rely on
    // what the last paint stored.
    input.state_ref_mut()->scroll_handle.set_offset({px(-40), px(0)});
  });
  EXPECT_EQ(ime.bounds_for_range({5, 5})->origin.x, px(10)) << "40 px further left";
  // "b" spans x 80..88 of the text, 40..48 of the element when scrolled.
  EXPECT_EQ(ime.character_index_for_point({px(10 + 40 + 3), px(20)}), 10u);
}

TEST(TextInputBounds, AMultiLineRangeStartsOnItsFirstLine) {
  TextInputScenario scenario(TextInputScenario::Options{.multi_line = true});
  scenario.focus();
  prepare(scenario, "abc\ndef", 0);
  // From "b" (line 1) to "e" (line 2).
  const auto bounds = scenario.input_method().bounds_for_range({1, 6});
  ASSERT_TRUE(bounds.has_value());
  EXPECT_EQ(bounds->origin, (geometry::Point<Pixels>{px(10 + 8), px(10)}));
  EXPECT_EQ(bounds->size.height, px(52)) << "to the bottom of the second line";
}

TEST(TextInputLayout, EachReplacementLaysOutItsOwnText) {
  TextInputScenario scenario(TextInputScenario::Options{.multi_line = true});
  scenario.focus();
  auto ime = scenario.input_method();
  ASSERT_TRUE(ime.replace_text_in_range(std::nullopt, "abc"));
  // The second replacement follows the first with no frame between. Boxes kept from "abc" would
  // show one line where the text now has three.
  ASSERT_TRUE(ime.replace_text_in_range(std::nullopt, "\nxyz\nq"));  // no paint between
  scenario.read([](const TextInputState& state) {
    EXPECT_EQ(state.line_count, 3u);
    EXPECT_EQ(state.line_boxes.size(), 3u);
  });
  // Three characters, a line feed, three more, a line feed and "q" make nine bytes, so the caret
  // is at the very end.
  EXPECT_EQ(scenario.caret(), 9u);
  const auto caret = ime.bounds_for_range({9, 9});
  ASSERT_TRUE(caret.has_value());
  EXPECT_EQ(caret->origin, (geometry::Point<Pixels>{px(10 + 8), px(10 + 52)})) << "after the q, on the third line";
}

}  // namespace
}  // namespace headless::text_input
