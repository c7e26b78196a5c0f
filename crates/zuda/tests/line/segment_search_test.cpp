/*
 * Compares the position, caret, segment and hit queries of line boxes with slow reference versions
 * that add up segment heights from the top. The byte queries build on walk_to_byte, while
 * walked_hit does its own walk over the heights. The single test first collects boxes, some laid
 * out through the cache and some from hand-made right-to-left runs, then asks both versions about
 * the same bytes and points. The main rule to keep in mind is that a byte at a wrap boundary
 * counts as the upper segment's end for a position, but as the lower segment's start for a caret.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "line/text_layout_support.h"
#include "zuda/line/line_box.h"
#include "zuda/line/line_box_sliceable.h"
#include "zuda/line/line_box_state.h"

// A line box's queries find their segment by searching its segments' start
// bytes and tops. Here each answer is checked against a walk from the first
// segment, the way the segments are laid out one below the other.

namespace zuda::line {
namespace {

using geometry::Pixels;
using geometry::Point;
using geometry::px;
using style::OverflowWrap;

// ---- The walks, from segment 0 down ----

// The first segment whose bytes reach `ix`, and its top; none beyond the line.
struct Walked {
  std::size_t k;
  // The summed heights of the segments above k.
  Pixels top;
};
// The comparison includes the segment's end, so a wrap boundary resolves to the upper segment.
// With "hello " over "world ", byte 6 gives segment 0 at top 0, and byte 7 gives segment 1 at top
// 24.
std::optional<Walked> walk_to_byte(const LineBox& box, std::size_t ix) {
  Pixels top;
  for (std::size_t k = 0; k < box.segment_count(); ++k) {
    if (box.segment_end(k) >= ix) return Walked{k, top};
    top += box.segment(k).height;
  }
  return std::nullopt;
}

// The x is taken along the unwrapped line and then made relative to the segment. Byte 6 of "hello
// world and more" at 70 px thus stands at x 60 on the first line, after the space.
std::optional<Point<Pixels>> walked_position(const LineBox& box, std::size_t ix) {
  if (ix > box.len()) return std::nullopt;
  const std::optional<Walked> at = walk_to_byte(box, ix);
  if (!at) return Point<Pixels>{};
  return Point<Pixels>{Pixels::from_f64(box.state->position_x_from_utf8_ix(ix) - box.segment(at->k).x), at->top};
}

// Differs from walked_position at a wrap boundary, where the caret goes to the start of the lower
// segment: byte 6 of "hello world and more" at 70 px gives x 0, top 24. It also has an answer for
// bytes beyond the line.
PositionHeight walked_caret(const LineBox& box, std::size_t ix) {
  const LineBoxState& state = *box.state;
  const auto from = [&](const Segment& segment) {
    // In right-to-left text a segment's first byte stands at its right, so distances must be taken
    // from the segment's left edge instead.
    const double start = state.reads_left_to_right() ? state.position_x_from_utf8_ix(segment.utf8_ix) : segment.x;
    return Pixels::from_f64(state.position_x_from_utf8_ix(ix) - start);
  };
  const std::size_t count = box.segment_count();
  const std::optional<Walked> at = walk_to_byte(box, ix);
  if (!at) {
    // Beyond the line the caret stands at the left, below the last segment, and keeps that
    // segment's height. The failed walk returned no top, so the heights are added up again here.
    Pixels bottom;
    for (std::size_t k = 0; k < count; ++k) bottom += box.segment(k).height;
    return {{Pixels(), bottom}, count == 0 ? state.height : box.segment(count - 1).height};
  }
  const Segment& segment = box.segment(at->k);
  if (segment.len == 0) return {{Pixels(), at->top}, segment.height};
  // The last segment has no lower neighbour to pass its end on to, so the caret at the end of the
  // text stays on it.
  if (ix < box.segment_end(at->k) || at->k + 1 == count) return {{from(segment), at->top}, segment.height};
  const Segment& next = box.segment(at->k + 1);
  return {{from(next), at->top + segment.height}, next.height};
}

// The caret's segment, the lower one at a wrap boundary.
std::optional<std::size_t> walked_caret_segment(const LineBox& box, std::size_t ix) {
  const std::optional<Walked> at = walk_to_byte(box, ix);
  if (!at || ix > box.len()) return std::nullopt;
  // The walk stops at the upper segment for a boundary byte, so one is added there, except at the
  // end of the last segment.
  return at->k + (ix == box.segment_end(at->k) && at->k + 1 < box.segment_count() ? 1 : 0);
}

// A point level with a segment's bottom belongs to the next one: with 24 px segments, y 23.5 hits
// the first and y 24 the second. Points above the box fall to the first segment and points below
// it to the last.
std::optional<std::size_t> walked_hit(const LineBox& box, Point<Pixels> point) {
  const std::size_t count = box.segment_count();
  if (count == 0) return std::nullopt;
  std::size_t k = 0;
  Pixels bottom = box.segment(0).height;
  while (k + 1 < count && !(bottom.value > point.y.value)) bottom += box.segment(++k).height;
  const Segment& at = box.segment(k);
  // Only the right side is limited here; a negative x is passed on as it is.
  const Pixels x = point.x.value > at.width.value ? at.width : point.x;
  return box.state->utf8_ix_from_position_x(k, at.x + static_cast<double>(x.value));
}

LineBox box_of(std::shared_ptr<const LineBoxState> state) { return LineBox{{}, std::move(state), 0}; }

TEST(SegmentSearch, EveryByteAndEverySegmentEdgeIsFoundWhereAWalkFindsIt) {
  const SpanElementLayout before_w[] = {{{{px(0), px(0)}, {px(20), px(30)}}, 6}};
  // Three hundred short segments, one of them taller for an element in it.
  std::string many;
  // At 60 px "abcd a" just fits and the next "b" does not, so each word gets its own segment of 5
  // bytes. Byte 752 = 150 × 5 + 2 puts the element inside segment 150, which becomes 40 px tall.
  // The tops below it are then no longer multiples of 24: segment 151 starts at 3640, not 3624.
  for (int i = 0; i < 300; ++i) many += "abcd ";
  const SpanElementLayout tall_midway[] = {{{{px(0), px(0)}, {px(10), px(40)}}, 752}};
  struct Case {
    std::string_view name;
    std::string_view text;
    std::optional<Pixels> wrap_width;
    std::optional<OverflowWrap> overflow_wrap = std::nullopt;
    std::optional<std::span<const SpanElementLayout>> spans = std::nullopt;
  };
  const Case cases[] = {
      {"unwrapped", "hello world", std::nullopt},
      {"wrapped at words", "hello world and more", px(70)},
      {"wrapped anywhere", "abcdefghijk", px(30), OverflowWrap::WrapAnywhere},
      {"an element making a segment taller", "hello world", px(70), std::nullopt, before_w},
      {"a line of many segments", many, px(60), std::nullopt, tall_midway},
  };
  std::vector<std::pair<std::string, LineBox>> boxes;
  testing::TextLayoutTest test;
  for (const Case& c : cases) {
    boxes.emplace_back(c.name, box_of(test.lay_out(c.text, c.wrap_width, std::nullopt, c.overflow_wrap, c.spans)));
  }
  // Right to left: "אבג דהו" on one row wrapped at 40, and "ab אבג cd"
  // mixing both directions wrapped at 50.
  const auto wrapped = [](std::string_view text, const std::vector<testing::LaidOutRun>& runs, float width) {
    LineBoxState state = LineBoxState::unwrapped(std::make_shared<const Line>(testing::line_of(text, runs)));
    state.wrap(std::nullopt, std::nullopt, px(width));
    return box_of(std::make_shared<const LineBoxState>(std::move(state)));
  };
  boxes.emplace_back("right to left",
                     wrapped("\u05D0\u05D1\u05D2 \u05D3\u05D4\u05D5", {{1, {11, 9, 7, 6, 4, 2, 0}, 0, 13}}, 40));
  // The letters start at bytes 3, 5 and 7 and take two bytes each, so the middle run covers 6
  // bytes and lists its glyphs from the left as 7, 5, 3.
  boxes.emplace_back("both directions", wrapped("ab \u05D0\u05D1\u05D2 cd",
                                                {{0, {0, 1, 2}, 0, 3}, {1, {7, 5, 3}, 3, 6}, {0, {9, 10, 11}, 9, 3}}, 50));

  for (const auto& [name, box] : boxes) {
    SCOPED_TRACE(name);
    // With a single segment the search could not go wrong, so the wrapped boxes must have more.
    ASSERT_GT(box.segment_count(), name == "unwrapped" ? 0u : 1u);
    const LineBoxes block{&box, 1};
    // Runs one past the end to compare the answers beyond the line too, and also lands on the
    // second bytes of the Hebrew letters.
    for (std::size_t ix = 0; ix <= box.len() + 1; ++ix) {
      EXPECT_EQ(box.position_from_utf8_ix(ix), walked_position(box, ix)) << "byte " << ix;
      EXPECT_EQ(box.position_height_from_utf8_ix(ix), walked_caret(box, ix)) << "byte " << ix;
      EXPECT_EQ(segment_ix_from_utf8_ix(block, ix), walked_caret_segment(box, ix)) << "byte " << ix;
    }
    // Points on each segment's edges, and above and below the box.
    const auto hits_as_walked = [&](float x, float y) {
      EXPECT_EQ(box.utf8_ix_from_position({px(x), px(y)}), walked_hit(box, {px(x), px(y)})) << x << ", " << y;
    };
    hits_as_walked(5, -10);
    hits_as_walked(5, box.size().height.value + 10);
    for (std::size_t k = 0; k < box.segment_count(); ++k) {
      const Segment& segment = box.segment(k);
      // The last offset is the segment's bottom edge, which is the next segment's top, so the rule
      // for shared edges is tested from both sides.
      for (const float dy : {0.0f, 0.5f, segment.height.value - 0.5f, segment.height.value}) {
        for (const float x : {-5.0f, 0.0f, 4.0f, segment.width.value - 0.5f, segment.width.value + 5}) {
          hits_as_walked(x, segment.top.value + dy);
        }
      }
    }
  }
}

}  // namespace
}  // namespace zuda::line
