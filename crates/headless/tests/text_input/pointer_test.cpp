// The pointer on a text input: where a press puts the caret, shift-click,
// the double click's word or gap, a third click, the pending drag, and the
// wheel. The fake text system draws characters 8 px wide on 26 px lines;
// the text starts at the box's corner (10, 10).

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "headless/testing/text_input.h"
#include "headless/text_input/text_input.h"
#include "xstd/range.h"
#include "xstd/shared_string.h"
#include "zuda/keyboard/modifiers.h"
#include "zuda/mouse/mouse_button.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/mouse/scroll_delta.h"

namespace headless::text_input {
namespace {

using headless::testing::TextInputScenario;
using Cx = zuda::entity::Context<TextInput>;
using Window = zuda::window::Window;
using geometry::Pixels;

// Positions and expected scroll offsets below are computed from these three values, so they must
// agree with what the fake text system lays out.
constexpr float kOrigin = 10.0f;
constexpr float kCharWidth = 8.0f;
constexpr float kLineHeight = 26.0f;

// The window point before byte `ix` of a single-byte text, on row `row`.
geometry::Point<Pixels> at(std::size_t ix, float row = 0) {
  // The y is the middle of the row, well away from its neighbours, and the x the exact edge
  // between two characters: at(2) is (10 + 16, 10 + 13) = (26, 23).
  return {Pixels(kOrigin + kCharWidth * static_cast<float>(ix)), Pixels(kOrigin + kLineHeight * (row + 0.5f))};
}

void set_text(TextInputScenario& scenario, const std::string& text) {
  scenario.update(
      [&](TextInput& input, Cx& cx, Window&) { input.set_text_(xstd::SharedString(std::string(text)), cx); });
  scenario.frame();
}

void press(TextInputScenario& scenario, geometry::Point<Pixels> position, std::size_t click_count = 1,
           bool shift = false) {
  zuda::mouse::MouseDownEvent event;
  event.position = position;
  event.click_count = click_count;
  event.modifiers.shift = shift;
  // The handler is called directly, so the click count is whatever the test passes and no
  // double-click timing is involved. Nothing is released here: a test that needs the button up
  // calls release().
  scenario.update([&](TextInput& input, Cx& cx, Window& window) { input.on_mouse_down(event, window, cx); });
  scenario.frame();
}

void release(TextInputScenario& scenario) {
  scenario.update([](TextInput& input, Cx& cx, Window& window) {
    input.on_mouse_up(zuda::mouse::MouseUpEvent{}, window, cx);
  });
  scenario.frame();
}

bool pending(TextInputScenario& scenario) {
  return scenario.read([](const TextInputState& state) { return state.text_selection->borrow()->is_pending(); });
}

// `ix` is the byte boundary clicked, and `selected` is half-open, so its end doubles as the
// expected caret.
struct DoubleClickCase {
  std::string text;
  std::size_t ix;
  xstd::Range selected;
};

TEST(TextInputPointer, DoubleClickSelectsTheWordOrTheGapTable) {
  const std::vector<DoubleClickCase> cases = {
      {"alpha beta", 2, {0, 5}},    // inside a word
      {"alpha beta", 5, {0, 5}},    // between the word and the space
      {"alpha beta", 6, {6, 10}},   // between the space and the next word
      {"alpha  beta", 6, {5, 7}},   // between two spaces: both
      {" x", 0, {0, 1}},            // a leading space
      {"x ", 2, {1, 2}},            // a trailing space
      {"alpha", 5, {0, 5}},         // the end, after a word
      {"", 0, {0, 0}},              // nothing to select
  };
  for (const DoubleClickCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" at " << c.ix);
    TextInputScenario scenario;
    scenario.focus();
    set_text(scenario, c.text);
    // A double click arrives as two presses, counted 1 and 2, with a release between them.
    press(scenario, at(c.ix), 1);
    release(scenario);
    press(scenario, at(c.ix), 2);
    // This needs a selection to be present: for the empty text {0, 0} is a real, empty range and
    // nullopt would fail.
    EXPECT_EQ(scenario.selection(), c.selected);
    EXPECT_EQ(scenario.caret(), c.selected.end);
    EXPECT_FALSE(pending(scenario)) << "a double click arms no drag";
  }
}

TEST(TextInputPointer, APressPlacesTheCaretAndArmsADragAThirdClickToo) {
  TextInputScenario scenario;
  scenario.focus();
  set_text(scenario, "alpha beta");
  // The release at the end of the first round clears the pending drag, so the second round's true
  // can only come from the press counted 3.
  for (std::size_t clicks : {1u, 3u}) {
    SCOPED_TRACE(clicks);
    press(scenario, at(2), clicks);
    EXPECT_EQ(scenario.caret(), 2u);
    EXPECT_EQ(scenario.selection(), std::nullopt);
    EXPECT_TRUE(pending(scenario));
    release(scenario);
    EXPECT_FALSE(pending(scenario));
  }
}

TEST(TextInputPointer, ShiftClickMovesTheHeadAndKeepsTheAnchor) {
  TextInputScenario scenario;
  scenario.focus();
  set_text(scenario, "abcdefgh");
  press(scenario, at(1));
  // The caret left at 1 by the plain press becomes the anchor and the shifted press moves the head
  // to 5.
  press(scenario, at(5), 1, true);
  EXPECT_EQ(scenario.selection(), (xstd::Range{1, 5})) << "from the caret without a selection";

  // A selection made leftwards: anchor 6, head 4.
  press(scenario, at(6));
  // The plain press at 6 drops the old selection; select_to(4) then moves only the head, giving
  // {4, 6} with the caret at its start.
  scenario.update([](TextInput& input, Cx& cx, Window&) { input.select_to(4, cx); });
  press(scenario, at(2), 1, true);
  EXPECT_EQ(scenario.selection(), (xstd::Range{2, 6}));
  EXPECT_EQ(scenario.caret(), 2u);
  press(scenario, at(7), 1, true);
  EXPECT_EQ(scenario.selection(), (xstd::Range{6, 7})) << "past the anchor the selection turns round";
}

TEST(TextInputPointer, ClicksBeyondTheRowsLandInTheNearestRow) {
  TextInputScenario scenario(TextInputScenario::Options{.multi_line = true});
  scenario.focus();
  set_text(scenario, "ab\ncd");
  // Row 6 is clamped to row 1, which starts at byte 3 after the newline; one character in is byte
  // 4.
  press(scenario, at(1, 6));
  EXPECT_EQ(scenario.caret(), 4u) << "below the last row: in it, at the click's x";
  press(scenario, {Pixels(kOrigin + kCharWidth), Pixels(kOrigin - 40)});
  EXPECT_EQ(scenario.caret(), 1u) << "above the first row: in it";
}

TEST(TextInputPointer, OverThePlaceholderTheCaretGoesTo0) {
  TextInputScenario scenario;
  scenario.focus();
  // The text itself stays empty, so at(6) lies over placeholder glyphs that have no byte offset in
  // it.
  scenario.update([](TextInput& input, Cx&, Window&) { input.state_ref_mut()->placeholder = "Your message"; });
  scenario.frame();
  press(scenario, at(6));
  EXPECT_EQ(scenario.caret(), 0u);
  EXPECT_EQ(scenario.selection(), std::nullopt);
  EXPECT_FALSE(pending(scenario));
}

TEST(TextInputPointer, TheWheelScrollsByLineHeightsWithinTheText) {
  TextInputScenario scenario(TextInputScenario::Options{.multi_line = true});
  scenario.focus();
  // Five rows in a box of two leave (5 - 2) * 26 = 78 px to scroll.
  scenario.update([](TextInput& input, Cx&, Window&) { input.state_ref_mut()->max_rows = 2; });
  set_text(scenario, "1\n2\n3\n4\n5");
  const auto wheel = [&](float lines) {
    scenario.update([&](TextInput& input, Cx& cx, Window& window) {
      zuda::mouse::ScrollWheelEvent event;
      event.delta = zuda::mouse::ScrollDelta(zuda::mouse::ScrollDelta::Lines{0.0f, lines});
      input.on_scroll_wheel(event, window, cx);
    });
    scenario.frame();
    // The offset is 0 at the top and grows negative downwards; calls add up, so -26 followed by
    // ten more lines stops at -78, one line back gives -52, and ten back stop at 0.
    return scenario.read([](const TextInputState& state) { return state.scroll_handle.offset().y.value; });
  };
  EXPECT_FLOAT_EQ(wheel(-1), -kLineHeight);
  EXPECT_FLOAT_EQ(wheel(-10), -3 * kLineHeight) << "five rows, two shown: at most three scrolled";
  EXPECT_FLOAT_EQ(wheel(+1), -2 * kLineHeight);
  EXPECT_FLOAT_EQ(wheel(+10), 0.0f);
}

}  // namespace
}  // namespace headless::text_input
