#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "line/text_layout_support.h"
#include "zuda/line/line_box_state.h"

namespace zuda::line {
namespace {

using geometry::Pixels;
using geometry::px;
using style::OverflowWrap;
using testing::TextLayoutTest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The breaks follow from counting in 10 px steps. In "aaa bbb ccc" at 70 px, "aaa bbb" fills the
// line exactly and still fits; the next space would end at 80 px, so the break goes back to the
// start of "bbb", at byte 4.
TEST(LineWrap, BreaksWhereTheRulesSay) {
  // Every character is 10 px wide.
  const struct {
    const char* name;
    std::string text;
    float wrap_width;
    std::optional<OverflowWrap> mode;
    // The most segments allowed. The last one takes the remaining text, however wide: with 2, the
    // 15 bytes at 40 px split into 4 and 11.
    std::optional<std::size_t> clamp;
    // Joined in order these give the text back, since a break drops nothing: a space before a
    // break stays at the end of the upper segment.
    std::vector<std::string> segments;
  } cases[] = {
      {"an overflowing space breaks before its word", "aaa bbb ccc", 70, std::nullopt, std::nullopt,
       {"aaa ", "bbb ccc"}},
      {"a word wider than the line breaks before its last character", "abcdefgh", 50, OverflowWrap::WrapNormal,
       std::nullopt, {"abcdefg", "h"}},
      {"break-word breaks at the first glyph that overflows", "abcdefgh", 50, OverflowWrap::WrapBreakWord,
       std::nullopt, {"abcde", "fgh"}},
      {"break-word still prefers the word's start", "ab cdefgh", 50, OverflowWrap::WrapBreakWord, std::nullopt,
       {"ab ", "cdefg", "h"}},
      {"anywhere breaks between any two characters", "ab cdefgh", 50, OverflowWrap::WrapAnywhere, std::nullopt,
       {"ab cd", "efgh"}},
      {"normal keeps that word whole", "ab cdefgh", 50, OverflowWrap::WrapNormal, std::nullopt, {"ab ", "cdefgh"}},
      {"ideographs break before the first that overflows", "中文字符串", 25, std::nullopt, std::nullopt,
       {"中文", "字符", "串"}},
      {"a clamp of 2 leaves the rest in the second segment", "aaa bbb ccc ddd", 40, std::nullopt, 2,
       {"aaa ", "bbb ccc ddd"}},
      {"a clamp of 1 keeps the whole line", "aaa bbb ccc ddd", 40, std::nullopt, 1, {"aaa bbb ccc ddd"}},
      {"unclamped, the same text takes four", "aaa bbb ccc ddd", 40, std::nullopt, std::nullopt,
       {"aaa ", "bbb ", "ccc ", "ddd"}},
      {"a wide wrap width keeps one segment", "aaa bbb", 500, std::nullopt, std::nullopt, {"aaa bbb"}},
      {"an over-wide first candidate leaves an empty first segment", "!ab", 5, std::nullopt, std::nullopt,
       {"", "!a", "b"}},
  };
  for (const auto& c : cases) {
    // A new fixture per case starts with an empty cache, so no case can be answered from a layout
    // made for another.
    TextLayoutTest test;
    const auto state = test.lay_out(c.text, px(c.wrap_width), c.clamp, c.mode);
    EXPECT_THAT(testing::segment_texts(*state), ElementsAreArray(c.segments)) << c.name;
  }
}

TEST(LineWrap, SegmentsCarryTheirGeometry) {
  TextLayoutTest test;
  const auto state = test.lay_out("aaa bbb ccc ddd", px(40), 2);
  ASSERT_EQ(state->segments.size(), 2u);
  const Segment& first = state->segments[0];
  const Segment& second = state->segments[1];
  EXPECT_EQ(first, (Segment{.utf8_ix = 0, .len = 4, .x = 0, .height = px(24), .width = px(40)}));
  // The second segment starts at byte 4, which is also glyph 4 because the text is ASCII. Its x is
  // the distance along the unwrapped line, 4 × 10 = 40, while top counts down the wrapped box, one
  // 24 px line. Its 11 characters make 110 px.
  EXPECT_EQ(second, (Segment{
                        .glyph_ix = 4, .utf8_ix = 4, .len = 11, .x = 40, .top = px(24), .height = px(24), .width = px(110)}));
  // The clamped segment is wider than the wrap width; the painter cuts it.
  EXPECT_EQ(state->width, px(40));
  EXPECT_EQ(state->height, px(48));
  EXPECT_EQ(state->wrap_width, px(40));

  const auto wide = test.lay_out("aaa bbb", px(500));
  // Text narrower than the wrap width reports its own width, 7 × 10 px, not the 500 px offered.
  EXPECT_EQ(wide->width, px(70));
  EXPECT_EQ(wide->segments[0].width, px(70));

  // The empty first segment has nothing in it, so no height either.
  const auto empty_first = test.lay_out("!ab", px(5));
  EXPECT_EQ(empty_first->segments[0], (Segment{}));
}

TEST(LineWrap, InlineElementsMoveOntoTheirSegments) {
  // "hello world" wraps after the space; a 20 × 30 element stands before "w".
  TextLayoutTest test;
  // Byte 6 is the "w", and the element's bounds start at y 3 within its line. With the second
  // segment 24 px down, that y becomes 24 + 3 = 27.
  const line::SpanElementLayout spans[] = {{{{px(0), px(3)}, {px(20), px(30)}}, 6}};
  const auto state = test.lay_out("hello world", px(70), std::nullopt, std::nullopt, spans);
  EXPECT_THAT(testing::segment_texts(*state), ElementsAre("hello ", "world"));
  ASSERT_TRUE(state->span_element_layouts.has_value());
  ASSERT_EQ(state->span_element_layouts->size(), 1u);
  // At the start of the second segment, below the first, which keeps its height.
  EXPECT_EQ((*state->span_element_layouts)[0].bounds, (geometry::Bounds<Pixels>{{px(0), px(27)}, {px(20), px(30)}}));
  EXPECT_EQ(state->segments[0].height, px(24));
  // The 30 px element makes only its own segment taller, so the total is 24 + 30 = 54 px.
  EXPECT_EQ(state->segments[1].height, px(30));
  EXPECT_EQ(state->height, px(54));
}

TEST(LineWrap, EachGlyphIsDrawnByTheOneSegmentHoldingItsByte) {
  // A segment may start inside an item, right after an inline element, or
  // inside a run that a long row cut at its reach: the segments' glyph runs
  // together give every glyph of the line once, in order, each within its
  // segment's bytes.
  const line::SpanElementLayout before_w[] = {{{{px(0), px(0)}, {px(20), px(30)}}, 6}};
  const line::SpanElementLayout at_start[] = {{{{px(0), px(0)}, {px(15), px(10)}}, 0}};
  // Kept in a named string because Case holds only a view of its text; a temporary would be gone
  // before the loop reads it.
  const std::string reaching(30'000, 'x');  // 300,000 px: two runs
  struct Case {
    std::string_view name;
    std::string_view text;
    std::optional<Pixels> wrap_width;
    std::optional<OverflowWrap> overflow_wrap;
    std::optional<std::span<const line::SpanElementLayout>> spans;
  };
  const Case cases[] = {
      {"unwrapped", "hello world", std::nullopt, std::nullopt, std::nullopt},
      {"words", "hello world and more", px(70), std::nullopt, std::nullopt},
      {"an element before a segment's first glyph", "hello world", px(70), std::nullopt, before_w},
      {"an element starting the line", "hello world", px(70), std::nullopt, at_start},
      {"anywhere", "abcdefghijk", px(30), OverflowWrap::WrapAnywhere, std::nullopt},
      {"a row cut at its reach", reaching, px(1000), OverflowWrap::WrapAnywhere, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextLayoutTest test;
    const auto state = test.lay_out(c.text, c.wrap_width, std::nullopt, c.overflow_wrap, c.spans);
    // The glyph indices of the whole line in item order, as the reference for what the segments
    // draw. Items that are not glyph runs are passed over.
    std::vector<std::uint32_t> all;
    for (const LineItem& item : state->line->items) {
      if (const auto* run = std::get_if<GlyphRun>(&item)) {
        for (const PlacedGlyph& glyph : run->glyphs) all.push_back(glyph.index);
      }
    }
    std::vector<std::uint32_t> drawn;
    for (std::size_t k = 0; k < state->segment_count(); ++k) {
      for (const auto [run, glyphs] : state->glyph_runs(k)) {
        // The range is half-open and counts within the run's own glyph list, so two segments can
        // share a run and draw different parts of it.
        for (std::size_t g = glyphs.start; g < glyphs.end; ++g) {
          const std::size_t index = run.glyphs[g].index;
          EXPECT_GE(index, state->segment(k).utf8_ix) << "segment " << k;
          EXPECT_LT(index, state->segment_end(k)) << "segment " << k;
          drawn.push_back(run.glyphs[g].index);
        }
      }
    }
    // A wrapped case that stayed on one segment would prove nothing about cuts, so it needs at
    // least two; the unwrapped one needs just one.
    EXPECT_GT(state->segment_count(), c.wrap_width ? 1u : 0u);
    // Comparing the ordered lists catches a glyph skipped at a cut, drawn by two segments or drawn
    // out of order.
    EXPECT_EQ(drawn, all);
  }
}

TEST(LineWrap, EmptyLinesTakeTheLineHeightOrTheirElements) {
  const LineBoxState plain = LineBoxState::empty(std::nullopt, px(24));
  EXPECT_THAT(plain.segments, ElementsAre(Segment{.height = px(24)}));
  EXPECT_EQ(plain.height, px(24));
  EXPECT_EQ(plain.line->len(), 0u);

  const line::SpanElementLayout spans[] = {{{{px(0), px(0)}, {px(10), px(30)}}, 0},
                                              {{{px(0), px(0)}, {px(15), px(5)}}, 0}};
  const LineBoxState with_elements = LineBoxState::empty(spans, px(24));
  // The taller element, 30 px, beats the 24 px line height; the 5 px one changes nothing.
  EXPECT_EQ(with_elements.height, px(30));
  ASSERT_TRUE(with_elements.span_element_layouts.has_value());
  // The elements stand side by side, so the second starts where the 10 px wide first one ends. The
  // state's width stays 0 even so.
  EXPECT_EQ((*with_elements.span_element_layouts)[1].bounds.origin.x, px(10));
  EXPECT_EQ(with_elements.width, px(0));
}

}  // namespace
}  // namespace zuda::line
