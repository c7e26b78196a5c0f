#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <memory>
#include <vector>

#include "line/text_layout_support.h"
#include "zuda/line/line_box.h"
#include "zuda/line/line_box_sliceable.h"
#include "zuda/text_system/text_shaper.h"

namespace zuda::line {
namespace {

using geometry::Pixels;
using geometry::Point;
using geometry::px;
using text_system::LineRun;
using text_system::TextShaper;

Point<Pixels> at(float x, float y) { return {px(x), px(y)}; }

class LineQueries : public ::testing::Test {
 protected:
  // The line boxes of `text`, in the 20 px font, wrapped at `wrap_width`.
  TextShaper::LineBoxes shape(std::string_view text, std::optional<float> wrap_width = std::nullopt) {
    // One run spans the whole text, line breaks included: "ab\ncd" gets a run of 5 bytes.
    const LineRun runs[] = {{.len = text.size(),
                             .font_id = testing::kFont,
                             .font_size = testing::kFontSize,
                             .line_height = testing::kLineHeight}};
    return shaper_.shape(text, runs, std::nullopt, testing::kLineHeight,
                         wrap_width ? std::optional(px(*wrap_width)) : std::nullopt, std::nullopt, std::nullopt);
  }

  // Built from a pointer and a count, so callers keep the shaped boxes in a local while they use
  // the result.
  LineBoxes boxes(const TextShaper::LineBoxes& shaped) { return {shaped.data(), shaped.size()}; }

 private:
  TextShaper shaper_{std::make_shared<zuda::testing::FakeTextSystem>()};
};

TEST_F(LineQueries, AWrapBoundaryEndsTheUpperLineForPositionsAndStartsTheLowerForCarets) {
  // "hello " on the first visual line, "world" on the second: byte 6 is the boundary.
  const auto shaped = shape("hello world", 60);
  const LineBox& box = shaped[0];
  ASSERT_EQ(box.segment_count(), 2u);
  // Byte 6 has two places: 6 × 10 = 60 px along the upper line, or x 0 on the lower one.
  EXPECT_EQ(box.position_from_utf8_ix(6), at(60, 0));
  EXPECT_EQ(box.position_height_from_utf8_ix(6), PositionHeight::new_(px(0), px(24), px(24)));
  EXPECT_EQ(segment_ix_from_utf8_ix(boxes(shaped), 6), 1u);

  EXPECT_EQ(box.position_from_utf8_ix(8), at(20, 24));
  EXPECT_EQ(box.position_height_from_utf8_ix(11), PositionHeight::new_(px(50), px(24), px(24)));
  // The text ends at byte 11. Past it the point query gives nothing, but the caret query answers
  // below both visual lines, at 2 × 24 = 48.
  EXPECT_EQ(box.position_from_utf8_ix(12), std::nullopt);
  EXPECT_EQ(box.position_height_from_utf8_ix(12), PositionHeight::new_(px(0), px(48), px(24)));
}

TEST_F(LineQueries, IndexUnderAPoint) {
  const auto shaped = shape("hello world", 60);
  const LineBox& box = shaped[0];
  const struct {
    const char* name;
    Point<Pixels> point;
    std::size_t utf8_ix;
  } cases[] = {
      {"first glyph", at(0, 0), 0},
      {"right half of a glyph", at(15, 5), 1},
      {"second visual line", at(15, 30), 7},
      {"beyond a line's end, its end", at(95, 30), 11},
      {"above the box, the first line", at(15, -5), 1},
      {"below the box, the last line", at(15, 100), 7},
  };
  // x 15 falls in the glyph from 10 to 20, so the index is 1, not rounded up to 2; on the second
  // line it is 6 + 1 = 7.
  for (const auto& c : cases) EXPECT_EQ(box.utf8_ix_from_position(c.point), c.utf8_ix) << c.name;

  EXPECT_EQ(box.utf8_ix_from_segment_ix_and_preferred_position_x(1, px(15)), 7u);
  EXPECT_EQ(box.utf8_ix_from_segment_ix_and_preferred_position_x(0, px(500)), 6u);
  EXPECT_EQ(box.utf8_ix_from_segment_ix_and_preferred_position_x(2, px(0)), std::nullopt);
}

TEST_F(LineQueries, BlocksOfHardLines) {
  // "ab" then "cd": the second box starts at byte 3.
  const auto shaped = shape("ab\ncd");
  const LineBoxes block = boxes(shaped);
  ASSERT_EQ(block.size(), 2u);
  EXPECT_EQ(line_box_from_utf8_ix(block, 2), &block[0]);  // the line break belongs to its line
  EXPECT_EQ(line_box_from_utf8_ix(block, 3), &block[1]);
  EXPECT_EQ(line_box_from_utf8_ix(block, 5), &block[1]);
  EXPECT_EQ(line_box_from_utf8_ix(block, 6), nullptr);

  EXPECT_EQ(position_height_from_utf8_ix(block, 3), PositionHeight::new_(px(0), px(24), px(24)));
  EXPECT_EQ(position_height_from_utf8_ix(block, 5), PositionHeight::new_(px(20), px(24), px(24)));
  // A single box places such an index below its last line; the block refuses it.
  EXPECT_EQ(position_height_from_utf8_ix(block, 6), std::nullopt);

  EXPECT_EQ(segment_count(block), 2u);
  EXPECT_EQ(segment_ix_from_utf8_ix(block, 4), 1u);
  EXPECT_EQ(line_box_ix_line_box_segment_ix_from_segment_ix(block, 1), (std::pair<std::size_t, std::size_t>{1, 0}));
  // Segment 9 does not exist, so the last one is returned.
  EXPECT_EQ(line_box_ix_line_box_segment_ix_from_segment_ix(block, 9), (std::pair<std::size_t, std::size_t>{1, 0}));

  EXPECT_EQ(utf8_ix_from_position(block, at(15, -10)), 1u);
  // x 15 is index 1 within the second box, which starts at byte 3: 3 + 1 = 4.
  EXPECT_EQ(utf8_ix_from_position(block, at(15, 30)), 4u);
  EXPECT_EQ(utf8_ix_from_position(block, at(15, 300)), 4u);
}

TEST_F(LineQueries, EmptyBlocksAndEmptyLines) {
  // Index 0 is valid even without boxes; index 1 is not.
  EXPECT_EQ(position_height_from_utf8_ix({}, 0), PositionHeight{});
  EXPECT_EQ(position_height_from_utf8_ix({}, 1), std::nullopt);
  EXPECT_EQ(utf8_ix_from_position({}, at(0, 0)), std::nullopt);
  EXPECT_EQ(line_box_ix_line_box_segment_ix_from_segment_ix({}, 3), (std::pair<std::size_t, std::size_t>{0, 0}));

  // A trailing empty line: its caret sits at its start, a full line tall.
  const auto shaped = shape("ab\n");
  EXPECT_EQ(position_height_from_utf8_ix(boxes(shaped), 3), PositionHeight::new_(px(0), px(24), px(24)));
  EXPECT_EQ(utf8_ix_from_position(boxes(shaped), at(40, 30)), 3u);
}

}  // namespace
}  // namespace zuda::line
