// Caret motion, selection and deletion by cluster, by word and to the ends,
// and the four word scans, on a TextInput in a window (the operations read
// the line boxes the frame laid out).

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "headless/testing/text_input.h"
#include "headless/text_input/text_input.h"
#include "headless/text_input/word_scan.h"
#include "xstd/range.h"
#include "xstd/shared_string.h"

namespace headless::text_input {
namespace {

using headless::testing::TextInputScenario;
using Cx = zuda::entity::Context<TextInput>;
using Window = zuda::window::Window;
using Operation = std::function<void(TextInput&, Window&, Cx&)>;
using namespace std::chrono_literals;

// The state a case begins from, with offsets in bytes of UTF-8. The caret and the selection are
// set independently and not checked against each other, so a case may put the caret inside its
// selection, as 1 in {0, 2}.
struct Start {
  Start(std::string text, std::size_t caret, std::optional<xstd::Range> selection = std::nullopt,
        bool reversed = false)
      : text(std::move(text)), caret(caret), selection(selection), reversed(reversed) {}

  std::string text;
  std::size_t caret;
  std::optional<xstd::Range> selection;
  // True when the caret is at the start of the range: {1, 4} reversed goes with a caret at 1.
  bool reversed;
};

// The text, then the caret, then a selection (its flags as given); one frame.
void prepare(TextInputScenario& scenario, const Start& start) {
  // The text has to go first, because set_text_ puts the caret at 0 and drops the selection; a
  // caret or range set before it would be lost.
  scenario.update([&](TextInput& input, Cx& cx, Window&) {
    input.set_text_(xstd::SharedString(std::string(start.text)), cx);
    input.move_to(start.caret, cx);
    // Writes the range and its direction straight into the selection, without the select
    // operations, so a case doesn't depend on the code it tests.
    if (start.selection) {
      auto selection = input.text_selection()->borrow_mut();
      selection->set_utf8_range_(*start.selection);
      selection->set_reversed_(start.reversed);
    }
  });
  // Without this frame the first operation would meet the line boxes of the previous text, which
  // matters most where one scenario is prepared again and again, as in the word table.
  scenario.frame();
}

// Draws a frame after each operation, not just after the last, so that the next one in the list
// works on the layout its predecessor left.
void run(TextInputScenario& scenario, const std::vector<Operation>& operations) {
  for (const Operation& operation : operations) {
    scenario.update([&](TextInput& input, Cx& cx, Window& window) { operation(input, window, cx); });
    scenario.frame();
  }
}

bool reversed(TextInputScenario& scenario) {
  return scenario.read([](const TextInputState& state) { return state.text_selection->borrow()->is_reversed(); });
}

// "e" with a combining acute, an emoji with a skin-tone modifier.
const std::string kEAcute = "e\xCC\x81";
// Two code points of four bytes each that form one cluster, so a single step moves the caret by 8
// bytes. The sequence above takes 1 + 2 = 3 bytes.
const std::string kThumbsUp = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";

// A std::function made from a pointer to a member takes the object as its first argument, so these
// methods fit the same signature as the lambdas further down and can share a list with them.
const Operation kLeft = &TextInput::left;
const Operation kRight = &TextInput::right;
const Operation kAltLeft = &TextInput::alt_left;
const Operation kAltRight = &TextInput::alt_right;
const Operation kHome = &TextInput::home;
const Operation kEnd = &TextInput::end;
const Operation kSelectLeft = &TextInput::select_left;
const Operation kSelectRight = &TextInput::select_right;
const Operation kSelectAltLeft = &TextInput::select_alt_left;
const Operation kSelectAll = &TextInput::select_all;
const Operation kSelectToEnd = &TextInput::select_to_end;
const Operation kBackspace = &TextInput::backspace;
const Operation kDelete = &TextInput::delete_forward;
const Operation kDeleteToLineStart = &TextInput::delete_to_line_start;
const Operation kDeleteToLineEnd = &TextInput::delete_to_line_end;
const Operation kDeleteToPreviousWordStart = &TextInput::delete_to_previous_word_start;
const Operation kDeleteToNextWordEnd = &TextInput::delete_to_next_word_end;

// One row of the table: the start, the operations in order, and the text, caret and selection
// expected once the last of them has run.
struct MotionCase {
  const char* name;
  Start start;
  std::vector<Operation> operations;
  std::string text;
  std::size_t caret;
  std::optional<xstd::Range> selection;
  // Compared only in rows that expect a selection; elsewhere the value has no effect.
  bool reversed = false;
};

TEST(TextInputEditing, MotionSelectionAndDeletionTable) {
  // Carets and ranges count bytes, so two ideographs of three bytes end at 6. In the row that
  // turns round, the anchor stays at 2 while the caret goes 3, 4, 3, 2, 1, which leaves {1, 2}
  // reversed. Home and end cross the line feeds of a single-line input, from 4 to 0 and from 1 to
  // 5, whereas the deletions to a line's start or end stop at them.
  const std::vector<MotionCase> cases = {
      {"left at 0 stays", {"abc", 0}, {kLeft}, "abc", 0, std::nullopt},
      {"right at the end stays", {"abc", 3}, {kRight}, "abc", 3, std::nullopt},
      {"left on a backward selection goes to its start", {"abcdef", 1, xstd::Range{1, 4}, true}, {kLeft}, "abcdef", 1,
       std::nullopt},
      {"right on a backward selection goes to its end", {"abcdef", 1, xstd::Range{1, 4}, true}, {kRight}, "abcdef", 4,
       std::nullopt},
      {"alt-left with a selection moves from the caret", {"foo bar baz", 6, xstd::Range{0, 6}}, {kAltLeft},
       "foo bar baz", 4, std::nullopt},
      {"alt-right from a word start", {"foo bar", 0}, {kAltRight}, "foo bar", 3, std::nullopt},
      {"select-left at 0 gives a present empty selection", {"abc", 0}, {kSelectLeft}, "abc", 0, xstd::Range{0, 0}},
      {"select right twice from 2", {"abcdef", 2}, {kSelectRight, kSelectRight}, "abcdef", 4, xstd::Range{2, 4}},
      {"then select left three times turns round", {"abcdef", 2},
       {kSelectRight, kSelectRight, kSelectLeft, kSelectLeft, kSelectLeft}, "abcdef", 1, xstd::Range{1, 2}, true},
      {"select-alt-left selects back to the word start", {"foo bar", 7}, {kSelectAltLeft}, "foo bar", 4,
       xstd::Range{4, 7}, true},
      {"select to the end counts bytes", {"\xE4\xB8\xAD\xE6\x96\x87", 0}, {kSelectToEnd}, "\xE4\xB8\xAD\xE6\x96\x87",
       6, xstd::Range{0, 6}},
      {"select all on empty text", {"", 0}, {kSelectAll}, "", 0, xstd::Range{0, 0}},
      {"select all", {"abc", 1}, {kSelectAll}, "abc", 3, xstd::Range{0, 3}},
      {"home in a single-line input holding several lines", {"ab\ncd", 4}, {kHome}, "ab\ncd", 0, std::nullopt},
      {"end in a single-line input holding several lines", {"ab\ncd", 1}, {kEnd}, "ab\ncd", 5, std::nullopt},
      {"right over a combining sequence", {kEAcute + "x", 0}, {kRight}, kEAcute + "x", 3, std::nullopt},
      {"left over a combining sequence", {kEAcute + "x", 3}, {kLeft}, kEAcute + "x", 0, std::nullopt},
      {"backspace over a combining sequence", {kEAcute + "x", 3}, {kBackspace}, "x", 0, std::nullopt},
      {"delete over a combining sequence", {kEAcute + "x", 0}, {kDelete}, "x", 0, std::nullopt},
      {"right over a modified emoji", {kThumbsUp + "a", 0}, {kRight}, kThumbsUp + "a", 8, std::nullopt},
      {"left over a modified emoji", {kThumbsUp + "a", 8}, {kLeft}, kThumbsUp + "a", 0, std::nullopt},
      {"backspace over a modified emoji", {"a" + kThumbsUp, 9}, {kBackspace}, "a", 1, std::nullopt},
      {"delete over a modified emoji", {kThumbsUp + "a", 0}, {kDelete}, "a", 0, std::nullopt},
      {"backspace at 0 changes nothing", {"abc", 0}, {kBackspace}, "abc", 0, std::nullopt},
      {"backspace removes a selection", {"abcdef", 4, xstd::Range{1, 4}}, {kBackspace}, "aef", 1, std::nullopt},
      {"delete removes a selection", {"abcdef", 1, xstd::Range{1, 4}, true}, {kDelete}, "aef", 1, std::nullopt},
      {"delete to the line end keeps the line feed", {"ab\ncd", 0}, {kDeleteToLineEnd}, "\ncd", 0, std::nullopt},
      {"delete to the line start of the second line", {"ab\ncd", 5}, {kDeleteToLineStart}, "ab\n", 3, std::nullopt},
      {"delete to the line end ignores a selection", {"abcd", 1, xstd::Range{0, 2}}, {kDeleteToLineEnd}, "a", 1,
       std::nullopt},
      {"delete to the previous word start", {"foo bar", 7}, {kDeleteToPreviousWordStart}, "foo ", 4, std::nullopt},
      {"delete to the next word end", {"foo bar", 0}, {kDeleteToNextWordEnd}, " bar", 0, std::nullopt},
  };
  // Each row gets a scenario of its own, so no history, scroll or selection carries over from the
  // row before.
  for (const MotionCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextInputScenario scenario;
    scenario.focus();
    prepare(scenario, c.start);
    run(scenario, c.operations);
    EXPECT_EQ(scenario.text(), c.text);
    EXPECT_EQ(scenario.caret(), c.caret);
    // Compares the optional itself, which keeps no selection apart from a present but empty one:
    // select-left at 0 must give {0, 0}, plain left at 0 must give none.
    EXPECT_EQ(scenario.selection(), c.selection);
    if (c.selection) {
      EXPECT_EQ(reversed(scenario), c.reversed);
    }
  }
}

TEST(TextInputEditing, DeletionsGoThroughTheReplacePath) {
  TextInputScenario scenario;
  scenario.focus();
  prepare(scenario, {"foo bar", 7});
  // Drops what focusing and preparing logged, so the first entry left belongs to the deletion.
  scenario.clear_log();
  run(scenario, {kDeleteToPreviousWordStart});
  // The log also records "notify" entries; asking for the front requires the change to be reported
  // ahead of them.
  EXPECT_EQ(scenario.log().front(), "Changed(foo )");
  // One undo has to bring back all three letters, so the deletion is a single step in the history.
  // Setting the text in prepare leaves no step of its own there.
  run(scenario, {[](TextInput& input, Window& window, Cx& cx) { input.undo(window, cx); }});
  EXPECT_EQ(scenario.text(), "foo bar");
}

TEST(TextInputEditing, KeysHoldTheCaretSolidUntil300MsAfterTheLast) {
  TextInputScenario scenario;
  scenario.focus();
  // Asks the caret's own entity whether it shows at this moment of the virtual clock.
  const auto shown = [&] {
    return scenario.pointer().update([&](Window&, zuda::app::App& app) {
      return scenario.input().read(app).text_cursor_entity().read(app).is_shown();
    });
  };
  // The event is left at its defaults and goes only to the caret's handler, so the text stays as
  // it is and just the hold is renewed.
  const Operation key_down = [](TextInput& input, Window& window, Cx& cx) {
    input.on_key_down_for_cursor(zuda::keyboard::KeyDownEvent{}, window, cx);
  };
  // The keys come 200 ms apart, inside the 300 ms hold, so each one renews it before it runs out.
  // Four rounds make 800 ms, longer than a 500 ms blink interval, so a caret that wasn't held
  // would have been hidden at some check.
  for (int i = 0; i < 4; ++i) {
    run(scenario, {key_down});
    scenario.run(200ms);
    EXPECT_TRUE(shown()) << "held after key " << i;
  }
  bool hidden_once = false;
  // The last key is already 200 ms old here. Twenty steps of 50 ms give a full second, enough for
  // the remaining 100 ms of the hold and a blink interval of 500 ms. The loop stops at the first
  // hidden state, since the caret would show again later.
  for (int step = 0; step < 20 && !hidden_once; ++step) {
    scenario.run(50ms);
    hidden_once = !shown();
  }
  EXPECT_TRUE(hidden_once) << "blinking again after the hold";
}

// ---- Word scans ----

enum class Scan { WordEnd, WordStart, PreviousWordEnd, NextWordStart };

// Both offsets are byte positions in the whole text; the expected one is not a distance from the
// starting one.
struct WordCase {
  std::string text;
  Scan scan;
  std::size_t from;
  std::size_t expected;
};

// The word end scan first crosses what separates words, so from 3 in "foo bar" it goes to 7, and
// the word start scan does the same backwards, from 4 to 0. The other two cross only the gap: in
// "hello  world" they join 5 and 7, and inside a word, at 4, they stay put.
TEST(TextInputWords, BoundaryTable) {
  const std::string kEmoji = "\xF0\x9F\x98\x80";  // above U+FFFF: two UTF-16 units
  // Cyrillic letters take two bytes each: the first word ends at 6 × 2 = 12, the second starts
  // after the space at 13 and ends at 13 + 3 × 2 = 19.
  const std::string kPrivet = "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80";
  // The ideographs end at byte 6, yet the scan from 0 doesn't stop there: it goes on over the
  // space to the end of "abc" at 10.
  const std::string kZhongwen = "\xE4\xB8\xAD\xE6\x96\x87 abc";
  const std::vector<WordCase> cases = {
      {"foo bar", Scan::WordEnd, 0, 3},
      {"foo bar", Scan::WordEnd, 1, 3},
      {"foo bar", Scan::WordEnd, 3, 7},
      {"foo bar", Scan::WordEnd, 7, 7},
      {"foo bar", Scan::WordStart, 7, 4},
      {"foo bar", Scan::WordStart, 4, 0},
      {"foo bar", Scan::WordStart, 2, 0},
      {"foo bar", Scan::WordStart, 0, 0},
      {"foo, bar", Scan::WordEnd, 0, 4},
      {"hello  world", Scan::PreviousWordEnd, 7, 5},
      {"hello  world", Scan::NextWordStart, 5, 7},
      {"hello  world", Scan::PreviousWordEnd, 4, 4},
      {"hello  world", Scan::NextWordStart, 4, 4},
      {"  x", Scan::PreviousWordEnd, 2, 0},
      {"x  ", Scan::NextWordStart, 1, 3},
      {"a" + kEmoji + "b", Scan::WordEnd, 1, 6},
      {"a" + kEmoji + "b", Scan::WordStart, 6, 5},
      {"a" + kEmoji + "b", Scan::WordStart, 5, 0},
      {"a" + kEmoji + "b", Scan::NextWordStart, 1, 5},
      {"e\xCC\x81", Scan::WordEnd, 0, 1},
      {kPrivet, Scan::WordEnd, 0, 12},
      {kPrivet, Scan::WordStart, 19, 13},
      {kZhongwen, Scan::WordEnd, 0, 10},
      {"", Scan::WordEnd, 0, 0},
      {"", Scan::WordStart, 0, 0},
      {"", Scan::PreviousWordEnd, 0, 0},
      {"", Scan::NextWordStart, 0, 0},
  };
  // One scenario serves the whole table, as prepare replaces the text each time. It is never
  // focused, because the scans don't need the focus.
  TextInputScenario scenario;
  for (const WordCase& c : cases) {
    // The rows have no names, so the trace is built from their fields. The scan prints as its
    // position in the enum, 0 for WordEnd up to 3 for NextWordStart.
    SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" scan " << static_cast<int>(c.scan) << " from " << c.from);
    // The caret stays at 0 in all rows; the scans start from the offset they are given, not from
    // the caret.
    prepare(scenario, {c.text, 0});
    const std::size_t found = scenario.update([&](TextInput& input, Cx& cx, Window& window) {
      switch (c.scan) {
        case Scan::WordEnd: return input.utf8_ix_at_word_end(c.from, window, cx);
        case Scan::WordStart: return input.utf8_ix_at_word_start(c.from, window, cx);
        case Scan::PreviousWordEnd: return input.utf8_ix_at_previous_word_end(c.from, window, cx);
        case Scan::NextWordStart: return input.utf8_ix_at_next_word_start(c.from, window, cx);
      }
      // Each enumerator returns inside the switch, so this only gives the lambda a value on the
      // path after it.
      return c.from;
    });
    EXPECT_EQ(found, c.expected);
  }
}

TEST(TextInputWords, ScansStepOverWholeCharacters) {
  const std::string emoji = "\xF0\x9F\x98\x80";
  EXPECT_EQ(word_scan::to_word_end(emoji + "ab cd"), 6u) << "four bytes for the emoji, two letters";
  // The result is a distance back from the end, not a position: the space and the emoji are 1 + 4
  // = 5 bytes, which leads to byte 2, right after "ab". Position 5 would fall inside the emoji.
  EXPECT_EQ(word_scan::to_previous_word_end("ab" + emoji + " "), 5u);
  EXPECT_EQ(word_scan::first_two_chars(emoji + "x"), std::pair(std::optional<char32_t>(0x1F600), std::optional<char32_t>(U'x')));
  // A missing second character is an empty optional, not a zero character.
  EXPECT_EQ(word_scan::first_two_chars("x"), std::pair(std::optional<char32_t>(U'x'), std::optional<char32_t>()));
}

}  // namespace
}  // namespace headless::text_input
