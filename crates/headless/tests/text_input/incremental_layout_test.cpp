// Laying out what an edit changed: after every kind of replacement the line
// boxes, their index and line_count equal a layout of the whole text, the
// index answers as the walking line queries do, and the caret, selection
// and paint read the right boxes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "color/hsla.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "headless/testing/text_input.h"
#include "headless/text_input/line_box_index.h"
#include "headless/text_input/text_input.h"
#include "xlog/testing/log_capture.h"
#include "xstd/range.h"
#include "xstd/shared_string.h"
#include "zuda/line/line_box_sliceable.h"
#include "zuda/text_system/text_shaper.h"
#include "zuda/text_system/window_text_system.h"
#include "zuda/window/window.h"

namespace headless::text_input {
namespace {

using geometry::Pixels;
using geometry::px;
using headless::testing::TextInputScenario;
using zuda::line::LineBox;
using Cx = zuda::entity::Context<TextInput>;
using LineBoxes = zuda::text_system::TextShaper::LineBoxes;

// Five hard lines; the second wraps twice in a 200 px area (25 characters
// a row), the third is empty.
const std::string kText =
    "first line\n"
    "a long line of words that wraps at two hundred pixels\n"
    "\n"
    "third\n"
    "last";

// Gives the byte offset of the first match in kText. The text must hold the needle: find answers
// npos otherwise, and the callers add to the result. The lines start at 0, 11, 65, 66 and 72, and
// the text is 76 bytes long.
std::size_t at(std::string_view needle) { return kText.find(needle); }

// The boxes of the whole display text, laid out from the source the input's
// boxes were laid out from.
LineBoxes whole_layout(const TextInputState& state, zuda::window::Window& window) {
  const LineBoxesSource& source = *state.line_boxes_source;
  zuda::text_system::LineRun run = source.run;
  // One run has to cover all of the text, so its length is set from the text whatever length the
  // source's run carries.
  run.len = source.text.size();
  return window.text_system()->text_shaper()->shape(source.text, std::span(&run, 1), std::nullopt,
                                                    source.line_height, source.wrap_width, std::nullopt, std::nullopt);
}

// The input's line boxes, index and line count against a layout of its
// whole text.
void expect_laid_out_as_whole(TextInputScenario& scenario, std::string_view context) {
  SCOPED_TRACE(context);
  scenario.pointer().update([&](zuda::window::Window& window, zuda::app::App& app) {
    const auto state = scenario.input().read(app).state_ref();
    ASSERT_TRUE(state->line_boxes_source.has_value());
    // The boxes are laid out from the display text. It equals the stored text here because these
    // inputs are neither masked nor showing a placeholder; either would make the two differ.
    EXPECT_EQ(std::string_view(state->line_boxes_source->text), std::string_view(state->text));
    const LineBoxes whole = whole_layout(*state, window);
    // Stops here on a different number of boxes, since the loop below indexes both lists with the
    // same i.
    ASSERT_EQ(state->line_boxes.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
      const LineBox& got = state->line_boxes[i];
      const LineBox& want = whole[i];
      // A box after the edited place has to move by the change in length: its start is compared,
      // not just its own content.
      EXPECT_EQ(got.utf8_ix, want.utf8_ix) << "box " << i;
      EXPECT_EQ(got.len(), want.len()) << "box " << i;
      EXPECT_EQ(got.size(), want.size()) << "box " << i;
      EXPECT_TRUE(std::ranges::equal(got.state->segments, want.state->segments)) << "box " << i;
      EXPECT_TRUE(std::ranges::equal(got.line_style_runs, want.line_style_runs)) << "box " << i;
    }
    // The expected index is built from the fresh boxes in one go, so tops or segment counts that
    // an edit failed to carry on to later boxes show up as a difference.
    const LineBoxIndex index(whole);
    // Runs one past the last box, so the values that stand for the end of the block are compared
    // as well.
    for (std::size_t i = 0; i <= whole.size(); ++i) {
      EXPECT_EQ(state->line_box_index.top(i), index.top(i)) << "box " << i;
      EXPECT_EQ(state->line_box_index.first_segment(i), index.first_segment(i)) << "box " << i;
    }
    EXPECT_EQ(state->line_count, zuda::line::segment_count(whole));
  });
}

// After a frame: the caret where the walking query over a whole layout puts it.
void expect_caret_placed(TextInputScenario& scenario) {
  scenario.pointer().update([&](zuda::window::Window& window, zuda::app::App& app) {
    const TextInput& input = scenario.input().read(app);
    const auto state = input.state_ref();
    const auto want = zuda::line::position_height_from_utf8_ix(whole_layout(*state, window), input.text_cursor_ix(app));
    // The byte offset must lie within the layout, otherwise there is no position to dereference in
    // the next line.
    ASSERT_TRUE(want.has_value());
    EXPECT_EQ(input.text_cursor_entity().read(app).position_height(), *want);
  });
}

// Looks for the words "laid out again" in the captured log. Equal boxes alone cannot show which
// path produced them, so the test leans on this message; rewording it where it is logged makes the
// test fail.
bool laid_out_in_part(const xlog::testing::LogCapture& capture) {
  return std::ranges::any_of(capture.messages(),
                             [](const std::string& message) { return message.find("laid out again") != std::string::npos; });
}

TEST(TextInputIncrementalLayout, EveryKindOfEditLaysOutAsTheWholeTextWould) {
  // The offsets are bytes of kText but are passed on as UTF-16 units. The two agree because the
  // text is plain ASCII; a wider character in kText would shift them apart.
  const std::size_t n = kText.size();
  const std::size_t wrapped = at("a long");
  // The first "\n\n" is at 64, where the wrapped line ends, so 65 is both the start of the empty
  // line and its own line feed. Inserting at 65 fills that line; deleting 65 to 66 removes it.
  const std::size_t empty_line = at("\n\n") + 1;
  struct Case {
    const char* name;
    std::size_t start;
    std::size_t end;
    std::string text;
  };
  // The cases touch both ends of the text, the line feeds between lines, several lines at once and
  // the row count of one line. For example, shrinking the wrapped line deletes 12 to 58 and leaves
  // "apixels", seven characters in a row that holds 25.
  const std::vector<Case> cases = {
      {"typing at the start of the first line", 0, 0, "x"},
      {"typing at the end of the last line", n, n, "x"},
      {"deleting the first character", 0, 1, ""},
      {"deleting the last character", n - 1, n, ""},
      {"joining the first two lines", at("\n"), at("\n") + 1, ""},
      {"joining the last two lines", at("third") + 5, at("third") + 6, ""},
      {"splitting the first line", 5, 5, "\n"},
      {"splitting the last line", n - 2, n - 2, "\n"},
      {"appending a line feed", n, n, "\n"},
      {"inserting several lines", 3, 3, "one\ntwo\n\nthree"},
      {"replacing from the first line into the fourth", 6, at("third") + 2, "X"},
      {"a wrapped line grows by a row", wrapped + 6, wrapped + 6, std::string(30, 'w')},
      {"a wrapped line shrinks to one row", wrapped + 1, at("pixels"), ""},
      {"typing into the empty line", empty_line, empty_line, "new"},
      {"deleting the empty line", empty_line, empty_line + 1, ""},
      {"deleting everything", 0, n, ""},
      {"replacing everything", 0, n, "one\ntwo"},
  };
  // An area wraps and a field does not, so the same edit changes the number of rows in one and
  // just the boxes in the other.
  for (const bool multi_line : {true, false}) {
    for (const Case& c : cases) {
      const std::string context = std::string(c.name) + (multi_line ? " (area)" : " (field)");
      TextInputScenario scenario(TextInputScenario::Options{.multi_line = multi_line});
      scenario.focus();
      ASSERT_TRUE(scenario.input_method().replace_text_in_range(std::nullopt, kText));
      // Draws the full text first, so the edit under test starts from boxes that have been through
      // a frame.
      scenario.redraw();
      // Starts capturing after the first layout, so a message found below comes from the edit.
      xlog::testing::LogCapture capture;
      ASSERT_TRUE(scenario.input_method().replace_text_in_range(xstd::Range{c.start, c.end}, c.text));
      EXPECT_TRUE(laid_out_in_part(capture)) << context;
      // Checked before a frame is drawn: the replacement itself must leave complete boxes, because
      // queries can arrive before the next paint.
      expect_laid_out_as_whole(scenario, context);
      scenario.redraw();
      expect_laid_out_as_whole(scenario, context + ", after a frame");
      expect_caret_placed(scenario);
    }
  }
}

TEST(TextInputIncrementalLayout, ACompositionAndItsCommitInAWrappedLineLayOutAsTheWholeText) {
  TextInputScenario scenario(TextInputScenario::Options{.multi_line = true});
  scenario.focus();
  ASSERT_TRUE(scenario.input_method().replace_text_in_range(std::nullopt, kText));
  const std::size_t inside_wrapped = at("words");
  // Offset 26, in the middle of the second line, so the composition changes a line that has rows
  // before and after it.
  scenario.update([&](TextInput& input, Cx& cx, zuda::window::Window&) { input.move_to(inside_wrapped, cx); });
  scenario.redraw();

  ASSERT_TRUE(scenario.input_method().replace_and_mark_text_in_range(std::nullopt, "に", std::nullopt));
  expect_laid_out_as_whole(scenario, "first step");
  // Replaces the "に" of the first step rather than adding to it. The sub-range 1 to 3 counts
  // UTF-16 units within the new text and selects "ほん".
  ASSERT_TRUE(scenario.input_method().replace_and_mark_text_in_range(std::nullopt, "にほん", xstd::Range{1, 3}));
  expect_laid_out_as_whole(scenario, "second step");
  scenario.redraw();

  // The selected part of the composition is placed where a whole layout
  // puts its ends.
  scenario.pointer().update([&](zuda::window::Window& window, zuda::app::App& app) {
    const auto state = scenario.input().read(app).state_ref();
    const LineBoxes whole = whole_layout(*state, window);
    const auto selection = state->text_selection->borrow();
    ASSERT_TRUE(selection->range().has_value());
    const auto& [start, end] = *selection->range();
    // Each of these characters is three bytes, so units 1 to 3 become bytes 3 to 9 of the
    // composition, which begins at 26: the selection runs from 29 to 35.
    EXPECT_EQ(start.utf8_ix, inside_wrapped + 3);
    EXPECT_EQ(end.utf8_ix, inside_wrapped + 9);
    const geometry::Point<Pixels> offset = state->scroll_handle.offset();
    // The selection's positions include the element's origin and the scroll offset, while the line
    // queries count from the top left of the text. Both have to be added before the two can be
    // compared.
    const geometry::Point<Pixels> origin{state->bounds.origin.x + offset.x, state->bounds.origin.y + offset.y};
    EXPECT_EQ(start.position, zuda::line::position_height_from_utf8_ix(whole, start.utf8_ix)->offset(origin).position);
    EXPECT_EQ(end.position, zuda::line::position_height_from_utf8_ix(whole, end.utf8_ix)->offset(origin).position);
  });

  ASSERT_TRUE(scenario.input_method().replace_text_in_range(std::nullopt, "日本"));
  expect_laid_out_as_whole(scenario, "commit");
  // The six bytes of the commit take the place of the composition, with no part of either step
  // left in the text.
  EXPECT_EQ(scenario.text(), kText.substr(0, inside_wrapped) + "日本" + kText.substr(inside_wrapped));
  scenario.redraw();
  expect_caret_placed(scenario);
}

TEST(TextInputIncrementalLayout, UndoAndRedoAcrossLinesLayOutAsTheWholeText) {
  TextInputScenario scenario(TextInputScenario::Options{.multi_line = true});
  scenario.focus();
  ASSERT_TRUE(scenario.input_method().replace_text_in_range(std::nullopt, kText));
  scenario.redraw();
  scenario.run(std::chrono::seconds(2));
  // Leaves "firs\nA\nBthird\nlast": the edit takes out the wrapped and the empty line and puts in
  // others, so undoing it has to bring back boxes for lines that were gone.
  ASSERT_TRUE(scenario.input_method().replace_text_in_range(xstd::Range{4, at("third")}, "\nA\nB"));
  scenario.run(std::chrono::seconds(2));
  ASSERT_TRUE(scenario.input_method().replace_text_in_range(xstd::Range{0, 2}, ""));
  // Runs one history operation and compares the layout at once, without a redraw between.
  const auto step = [&](const char* name, auto operation) {
    scenario.update([&](TextInput& input, Cx& cx, zuda::window::Window& window) { operation(input, window, cx); });
    expect_laid_out_as_whole(scenario, name);
  };
  step("first undo", [](TextInput& input, zuda::window::Window& window, Cx& cx) { input.undo(window, cx); });
  step("second undo", [](TextInput& input, zuda::window::Window& window, Cx& cx) { input.undo(window, cx); });
  // Two undos must take back one edit each and stop there; the insertion of kText itself stays.
  EXPECT_EQ(scenario.text(), kText);
  step("redo", [](TextInput& input, zuda::window::Window& window, Cx& cx) { input.redo(window, cx); });
}

TEST(TextInputIncrementalLayout, AFrameLaysOutAgainWhenTheDrawingChangesAndKeepsTheBoxesOtherwise) {
  TextInputScenario scenario(TextInputScenario::Options{.multi_line = true});
  scenario.focus();
  ASSERT_TRUE(scenario.input_method().replace_text_in_range(std::nullopt, kText));
  scenario.redraw();
  // Reads the colour stored in the first box. The comparison with a whole layout cannot notice a
  // stale colour, since that layout takes its run from the same source as the boxes.
  const auto first_run_color = [&] {
    return scenario.read([](const TextInputState& state) { return state.line_boxes[0].line_style_runs[0].color; });
  };
  const color::Hsla shown = first_run_color();

  // Disabled without a disabled style: the text fades.
  scenario.update([](TextInput& input, Cx&, zuda::window::Window&) { input.state_ref_mut()->disabled = true; });
  scenario.redraw();
  expect_laid_out_as_whole(scenario, "disabled");
  EXPECT_NE(first_run_color(), shown);

  scenario.update([](TextInput& input, Cx&, zuda::window::Window&) { input.state_ref_mut()->disabled = false; });
  scenario.redraw();
  // Nothing changes between these two frames, and the boxes must still be right after the second.
  scenario.redraw();
  expect_laid_out_as_whole(scenario, "enabled again");
  EXPECT_EQ(first_run_color(), shown);
}

// The walking queries of zuda/line/line_box_sliceable.h and the index over
// the same boxes, everywhere in and around the block.
void expect_index_answers_as_walking_queries(std::span<const LineBox> boxes) {
  const LineBoxIndex index(boxes);
  // The end of the last box is the end of the block. The empty case is handled apart because
  // back() needs an element.
  const std::size_t bytes = boxes.empty() ? 0 : boxes.back().utf8_ix + boxes.back().len();
  const std::size_t segments = zuda::line::segment_count(boxes);
  EXPECT_EQ(index.segment_count(), segments);
  // Goes two past the end, so both sides must also agree on how they answer offsets outside the
  // text.
  for (std::size_t ix = 0; ix <= bytes + 2; ++ix) {
    EXPECT_EQ(index.line_box_from_utf8_ix(boxes, ix), zuda::line::line_box_from_utf8_ix(boxes, ix)) << ix;
    EXPECT_EQ(index.segment_ix_from_utf8_ix(boxes, ix), zuda::line::segment_ix_from_utf8_ix(boxes, ix)) << ix;
    EXPECT_EQ(index.position_height_from_utf8_ix(boxes, ix), zuda::line::position_height_from_utf8_ix(boxes, ix))
        << ix;
  }
  for (std::size_t s = 0; s <= segments + 2; ++s) {
    EXPECT_EQ(index.line_box_ix_line_box_segment_ix_from_segment_ix(boxes, s),
              zuda::line::line_box_ix_line_box_segment_ix_from_segment_ix(boxes, s))
        << s;
  }
  // Covers points above, within and below the block in steps smaller than a row. The x values lie
  // left of the text, on its edge, inside the second 8 px character and beyond the 200 px wrap
  // width.
  for (float y = -30; y <= index.height().value + 30; y += 5) {
    for (const float x : {-5.0f, 0.0f, 13.0f, 300.0f}) {
      const geometry::Point<Pixels> point{px(x), px(y)};
      EXPECT_EQ(index.utf8_ix_from_position(boxes, point), zuda::line::utf8_ix_from_position(boxes, point))
          << x << ", " << y;
    }
  }
}

TEST(TextInputIncrementalLayout, TheIndexAnswersAsTheWalkingLineQueries) {
  // An empty span has no box to start a search from, and the index must answer like the walking
  // queries there too.
  EXPECT_NO_FATAL_FAILURE(expect_index_answers_as_walking_queries({}));
  // Covers an empty text, a single character, an empty line in the middle with a line feed at the
  // end, and ten hard lines of which two wrap.
  for (const std::string& text : std::vector<std::string>{"", "a", "ab\n\ncd\n", kText + "\n" + kText}) {
    SCOPED_TRACE(text);
    TextInputScenario scenario(TextInputScenario::Options{.multi_line = true});
    scenario.focus();
    scenario.update([&](TextInput& input, Cx& cx, zuda::window::Window&) { input.set_text_(xstd::SharedString(text), cx); });
    scenario.redraw();
    scenario.read([](const TextInputState& state) { expect_index_answers_as_walking_queries(state.line_boxes); });
  }
}

TEST(TextInputIncrementalLayout, ALongAreaScrolledHalfwayPaintsTheRowsInView) {
  // 100 rows of four characters, a view of three rows scrolled down by 39.5
  // rows: rows 39 to 42 show, the first and the last in part.
  std::string text;
  for (int i = 0; i < 100; ++i) text += "abcd\n";
  TextInputScenario scenario(TextInputScenario::Options{.multi_line = true});
  scenario.update([](TextInput& input, Cx&, zuda::window::Window&) { input.state_ref_mut()->rows = 3; });
  scenario.focus();
  ASSERT_TRUE(scenario.input_method().replace_text_in_range(std::nullopt, text));
  scenario.redraw();
  scenario.update([](TextInput& input, Cx&, zuda::window::Window&) {
    // The offset is -1027 px, so the 78 px view covers 1027 to 1105. Row 39 spans 1014 to 1040 and
    // row 42 spans 1092 to 1118, hence the range 39 to 43 with its end excluded. The caret is at
    // the end of the text, and the frame must not scroll back to it.
    input.state_ref_mut()->scroll_handle.set_offset({px(0), px(-26 * 39.5f)});
  });
  scenario.redraw();
  scenario.read([](const TextInputState& state) { EXPECT_EQ(state.visible_range, (xstd::Range{39, 43})); });
  const std::size_t glyphs = scenario.pointer().update([](zuda::window::Window& window, zuda::app::App&) {
    return window.rendered_frame().scene.monochrome_sprites().size();
  });
  // Four rows of four characters. The count takes in the whole window, so a row painted outside
  // the view, or other text in the window, would raise it.
  EXPECT_EQ(glyphs, 16u);
}

}  // namespace
}  // namespace headless::text_input
