/*
 * Drives a selection value directly and paints it through a window on the headless platform. The
 * tests set a byte range, move the head or set flags, then read back the range, the direction and
 * the tail, which is the end that stays put while the head moves. Painting also needs the parent
 * bounds and placed ends, so the quad test supplies both first. Captured log lines show what the
 * quads cannot.
 */
#include "xsystem/xtext/text_selection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "xlog/testing/log_capture.h"
#include "xtext_test_app.h"

namespace xsystem::xtext {
namespace {

using geometry::px;
using ::testing::ElementsAre;
using ::testing::Optional;

// The empty position and the 16 px are filler: the tests that call this check byte indices and
// direction, not where an end sits.
TextSelectionIx end_at(std::size_t ix) { return {ix, {}, px(16)}; }

TEST(TextSelection, ANewSelectionHasNothingAndPaintsNothing) {
  testing::XtextTestApp app;
  TextSelection selection;
  EXPECT_FALSE(selection.is_present());
  EXPECT_EQ(selection.tail_utf8_ix(), std::nullopt);
  EXPECT_EQ(selection.utf8_range(), std::nullopt);
  xlog::testing::LogCapture capture;
  EXPECT_THAT(app.paint([&](zuda::window::Window& window, zuda::app::App&) { selection.paint(window.paint_context()); }),
              ::testing::IsEmpty());
  // The quad list alone is weak evidence, since a quad without height is culled, so the log must
  // also be free of a range line.
  EXPECT_THAT(capture.messages(), ::testing::Not(::testing::Contains(::testing::StartsWith("range="))));
  // Moving the head of nothing changes nothing.
  selection.set_head_text_selection_ix(end_at(3));
  EXPECT_FALSE(selection.is_present());
}

TEST(TextSelection, TheHeadMovesAroundAFixedTail) {
  struct Step {
    std::size_t head;
    xstd::Range range;
    bool reversed;
  };
  const struct {
    const char* label;
    xstd::Range start;
    std::vector<Step> steps;
  } cases[] = {
      {"back past the tail, then forward past it", {5, 5}, {{2, {2, 5}, true}, {9, {5, 9}, false}}},
      {"onto the tail", {5, 8}, {{5, {5, 5}, false}}},
      {"reversed, onto the tail", {5, 8}, {{1, {1, 5}, true}, {5, {5, 5}, false}}},
  };
  for (const auto& each : cases) {
    TextSelection selection;
    // A fresh selection is not reversed, so the start of the range becomes the tail: {5, 8} fixes
    // the tail at 5.
    selection.set_utf8_range_(each.start);
    for (const Step& step : each.steps) {
      // The steps share one selection, so each begins in the direction the last one left. With the
      // tail at 5, head 2 gives {2, 5} reversed, and head 9 then gives {5, 9} forward. A head
      // equal to the tail gives an empty range and clears the reversed flag.
      selection.set_head_text_selection_ix(end_at(step.head));
      EXPECT_THAT(selection.utf8_range(), Optional(step.range)) << each.label << ", head " << step.head;
      EXPECT_EQ(selection.is_reversed(), step.reversed) << each.label << ", head " << step.head;
      EXPECT_THAT(selection.tail_utf8_ix(), Optional(each.start.start)) << each.label << ", head " << step.head;
    }
  }
}

TEST(TextSelection, ByteRangesKeepTheFlagsAndResetClearsThem) {
  TextSelection selection;
  selection.set_reversed_(true).set_pending_(true).set_utf8_range_(xstd::Range{3, 7});
  EXPECT_TRUE(selection.is_reversed());
  EXPECT_TRUE(selection.is_pending());
  // Reversed, the tail is the upper end, 7 rather than 3.
  EXPECT_THAT(selection.tail_utf8_ix(), Optional(7u));
  // Placeholder ends until they are placed.
  EXPECT_EQ(selection.range()->first, (TextSelectionIx{3, {}, px(16)}));
  EXPECT_EQ(selection.range()->second, (TextSelectionIx{7, {px(16), px(0)}, px(16)}));
  selection.set_utf8_range_(std::nullopt);
  EXPECT_FALSE(selection.is_present());
  // Dropping the range leaves the direction set; it takes a reset to clear the flags.
  EXPECT_TRUE(selection.is_reversed());

  selection.set_utf8_range_(xstd::Range{1, 2});
  selection.reset_();
  EXPECT_FALSE(selection.is_present());
  EXPECT_FALSE(selection.is_reversed());
  EXPECT_FALSE(selection.is_pending());
}

struct QuadBox {
  float x, y, width, height;
  friend bool operator==(const QuadBox&, const QuadBox&) = default;
  friend std::ostream& operator<<(std::ostream& out, const QuadBox& box) {
    return out << "(" << box.x << ", " << box.y << ") " << box.width << "x" << box.height;
  }
};

TEST(TextSelection, PaintsOneQuadPerLineSpanned) {
  testing::XtextTestApp app;
  // Lines of 20 px; the text area runs from x 10 to 310.
  const auto at = [](float x, float y) { return zuda::line::PositionHeight::new_(px(x), px(y), px(20)); };
  // The first line runs from its start to the right edge, 310 - 30 = 280 wide, and the last from
  // the left edge to its end, 50 - 10 = 40 wide. Lines between fill all 300. On a single line the
  // smaller x is the left side, so ends at 90 and 30 still give a quad 60 wide from 30.
  const struct {
    const char* label;
    TextSelectionRange range;
    std::vector<QuadBox> quads;
  } cases[] = {
      {"one line", TextSelectionIx::new_range(2, at(30, 0), 6, at(90, 0)), {{30, 0, 60, 20}}},
      {"one line read right to left", TextSelectionIx::new_range(2, at(90, 0), 6, at(30, 0)), {{30, 0, 60, 20}}},
      {"two lines", TextSelectionIx::new_range(2, at(30, 0), 40, at(50, 20)), {{30, 0, 280, 20}, {10, 20, 40, 20}}},
      {"three lines",
       TextSelectionIx::new_range(2, at(30, 0), 80, at(50, 40)),
       {{30, 0, 280, 20}, {10, 20, 300, 20}, {10, 40, 40, 20}}},
  };
  for (const auto& each : cases) {
    TextSelection selection;
    selection.set_parent_bounds_({{px(10), px(0)}, {px(300), px(100)}}).set_range_(each.range);
    std::vector<QuadBox> painted;
    for (const zuda::scene::Quad& quad :
         app.paint([&](zuda::window::Window& window, zuda::app::App&) { selection.paint(window.paint_context()); })) {
      EXPECT_EQ(quad.fill.color, text_selection_color()) << each.label;
      painted.push_back({quad.bounds.origin.x.value, quad.bounds.origin.y.value, quad.bounds.size.width.value,
                         quad.bounds.size.height.value});
    }
    // The order counts too: quads are expected from the top line down.
    EXPECT_EQ(painted, each.quads) << each.label;
  }
}

TEST(TextSelection, DebugLinesKeepTheirTarget) {
  xlog::testing::LogCapture capture;
  TextSelection selection;
  // The capture must already exist here, because each of the three chained calls logs its line as
  // it runs.
  selection.set_pending_(true).set_range_(TextSelectionIx::new_range(1, {}, 2, {})).reset_();
  std::vector<std::string> lines;
  for (const auto& record : capture.records()) {
    if (record.target == "xsystem::xtext::text_selection::text_selection") lines.push_back(record.message);
  }
  EXPECT_THAT(lines, ElementsAre("set_pending, is_pending=true",
                                 ::testing::StartsWith("text_selection_range=Some((TextSelectionIx { utf8_ix: 1, "),
                                 "reset"));
}

}  // namespace
}  // namespace xsystem::xtext
