#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "line/text_layout_support.h"
#include "zuda/line/glyph_run.h"
#include "zuda/line/line.h"
#include "zuda/line/line_box.h"
#include "zuda/line/line_box_state.h"
#include "zuda/line/line_paint.h"

namespace zuda::line {
namespace {

using geometry::Pixels;
using geometry::px;
using ::testing::ElementsAre;
using testing::line_of;

TEST(RightToLeft, VisualOrderReversesEachLevelFromTheHighest) {
  const std::uint8_t embedded[] = {0, 1, 1, 0};
  EXPECT_THAT(visual_order(embedded), ElementsAre(0, 2, 1, 3));
  const std::uint8_t numbers_in_right_to_left[] = {1, 2, 1};
  EXPECT_THAT(visual_order(numbers_in_right_to_left), ElementsAre(2, 1, 0));
  const std::uint8_t left_to_right[] = {0, 2, 0};
  EXPECT_THAT(visual_order(left_to_right), ElementsAre(0, 1, 2));
}

TEST(RightToLeft, CaretsStandAtTheLeadingEdgeOfTheirCharacter) {
  // "ab אבג cd": the Hebrew word's letters take two bytes each and stand
  // from the right, ג leftmost.
  const std::string text = "ab \u05D0\u05D1\u05D2 cd";
  const Line line =
      line_of(text, {{0, {0, 1, 2}, 0, 3}, {1, {7, 5, 3}, 3, 6}, {0, {9, 10, 11}, 9, 3}});
  const struct {
    std::size_t ix;
    float x;
  } carets[] = {{0, 0}, {2, 20}, {3, 60}, {5, 50}, {7, 40}, {9, 60}, {12, 90}};
  for (const auto& caret : carets) EXPECT_EQ(line.position_x_from_utf8_ix(caret.ix), caret.x) << caret.ix;
  EXPECT_EQ(line.utf8_ix_from_position_x(35), 7u);
  EXPECT_EQ(line.utf8_ix_from_position_x(55), 3u);

  // Text ending right to left: its end is left of its last letter.
  const std::string ending = "ab \u05D0\u05D1";
  const Line ends_right_to_left = line_of(ending, {{0, {0, 1, 2}, 0, 3}, {1, {5, 3}, 3, 4}});
  EXPECT_EQ(ends_right_to_left.position_x_from_utf8_ix(ending.size()), 30.0);
}

TEST(RightToLeft, AWrappedLineBreaksInTextOrderAndEachSegmentReadsFromTheRight) {
  // "אבג דהו" on one right-to-left row, 70 px wide, wrapped at 40: the first
  // word and the space make the upper line, standing from its right edge.
  const std::string text = "\u05D0\u05D1\u05D2 \u05D3\u05D4\u05D5";
  const auto shaped = std::make_shared<const Line>(line_of(text, {{1, {11, 9, 7, 6, 4, 2, 0}, 0, 13}}));
  LineBoxState state = LineBoxState::unwrapped(shaped);
  state.wrap(std::nullopt, std::nullopt, px(40));
  EXPECT_THAT(testing::segment_texts(state), ElementsAre("\u05D0\u05D1\u05D2 ", "\u05D3\u05D4\u05D5"));
  // The run is cut on a Line of the state's own: the shaped line, which
  // states at other widths share, keeps its one run whole.
  EXPECT_NE(state.line, shaped);
  ASSERT_EQ(shaped->items.size(), 1u);
  EXPECT_EQ(std::get<GlyphRun>(shaped->items[0]).glyphs.size(), 7u);

  const auto drawn = [&](std::size_t segment) {
    std::vector<std::pair<std::size_t, float>> glyphs;
    for_each_glyph(state, segment, [&](const GlyphRun& run, std::size_t g, double) {
      glyphs.emplace_back(run.glyphs[g].index, static_cast<float>(run.glyph_x(g) - state.segments[segment].x));
    });
    return glyphs;
  };
  EXPECT_THAT(drawn(0), ElementsAre(std::pair(6, 0.0f), std::pair(4, 10.0f), std::pair(2, 20.0f), std::pair(0, 30.0f)));
  EXPECT_EQ(state.segments[0].width, px(40));
  EXPECT_EQ(state.segments[1].width, px(30));
  EXPECT_THAT(drawn(1), ElementsAre(std::pair(11, 0.0f), std::pair(9, 10.0f), std::pair(7, 20.0f)));

  const LineBox box{{}, std::make_shared<const LineBoxState>(std::move(state)), 0};
  EXPECT_EQ(box.position_height_from_utf8_ix(0), PositionHeight::new_(px(40), px(0), testing::kLineHeight));
  EXPECT_EQ(box.position_height_from_utf8_ix(4), PositionHeight::new_(px(20), px(0), testing::kLineHeight));
  // The wrap boundary starts the lower line, right of its first letter.
  EXPECT_EQ(box.position_height_from_utf8_ix(7), PositionHeight::new_(px(30), px(24), testing::kLineHeight));
  EXPECT_EQ(box.position_height_from_utf8_ix(13), PositionHeight::new_(px(0), px(24), testing::kLineHeight));
  EXPECT_EQ(box.utf8_ix_from_position({px(5), px(30)}), 11u);
  EXPECT_EQ(box.utf8_ix_from_position({px(35), px(5)}), 0u);
}

}  // namespace
}  // namespace zuda::line
