#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "line/text_layout_support.h"
#include "zuda/line/lazy_line_box_state.h"
#include "zuda/line/line_box.h"
#include "zuda/line/line_box_state.h"
#include "zuda/line/line_box_state_cache.h"

namespace zuda::line {
namespace {

using geometry::Pixels;
using geometry::px;
using style::OverflowWrap;
using zuda::testing::FakeTextSystem;

// The fake lays a line out a font range at a time: ranges of `chars`
// characters each make as many parts, their line heights taken in turn
// from `line_heights`.
std::vector<FontRange> ranges_of(std::string_view text, std::size_t chars, const std::vector<float>& line_heights) {
  std::vector<FontRange> ranges;
  std::size_t in_range = chars;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool starts_char = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts_char && in_range++ == chars) {
      ranges.push_back(testing::font_range(0));
      ranges.back().line_height = px(line_heights[(ranges.size() - 1) % line_heights.size()]);
      in_range = 1;
    }
    ++ranges.back().len;
  }
  return ranges;
}

LineBoxState eager_state(FakeTextSystem& text_system, std::string_view text, std::span<const FontRange> ranges,
                         Pixels wrap_width, std::optional<std::size_t> clamp, std::optional<OverflowWrap> mode) {
  LineBoxState state = LineBoxState::unwrapped(
      std::make_shared<const Line>(text_system.compute_line(xstd::SharedString(text), ranges)));
  state.wrap(clamp, mode, wrap_width);
  return state;
}

LazyLineBoxState lazy_state(const std::shared_ptr<FakeTextSystem>& text_system, std::string_view text,
                            std::span<const FontRange> ranges, Pixels wrap_width, std::optional<std::size_t> clamp,
                            std::optional<OverflowWrap> mode) {
  auto laid_out = LazyLineBoxState::lay_out(text_system, xstd::SharedString(text), ranges, wrap_width, clamp, mode);
  return std::get<LazyLineBoxState>(std::move(laid_out));
}

// What a segment draws: each run's number and the glyphs it draws of it.
struct DrawnRun {
  std::size_t run_ix;
  std::vector<PlacedGlyph> glyphs;
  friend bool operator==(const DrawnRun&, const DrawnRun&) = default;
};

std::vector<DrawnRun> drawn(const SegmentGlyphRuns& runs) {
  std::vector<DrawnRun> drawn;
  for (const auto [run, glyphs] : runs) {
    drawn.push_back({run.ix, {run.glyphs.begin() + static_cast<std::ptrdiff_t>(glyphs.start),
                              run.glyphs.begin() + static_cast<std::ptrdiff_t>(glyphs.end)}});
  }
  return drawn;
}

// The settled segments of `lazy` are the first of `eager`, drawing the same
// glyphs, and the estimated ones after them keep byte and height order up
// to the line's end.
void expect_settled_like(const LazyLineBoxState& lazy, const LineBoxState& eager, const std::string& name) {
  const std::size_t settled = lazy.settled_segment_count();
  ASSERT_LE(settled, eager.segment_count()) << name;
  for (std::size_t k = 0; k < settled; ++k) {
    EXPECT_EQ(lazy.segment(k), eager.segment(k)) << name << ", segment " << k;
    EXPECT_EQ(drawn(lazy.glyph_runs(k)), drawn(eager.glyph_runs(k))) << name << ", segment " << k;
  }
  ASSERT_GE(lazy.segment_count(), settled) << name;
  for (std::size_t k = settled; k < lazy.segment_count(); ++k) {
    const Segment above = lazy.segment(k - (k > 0 ? 1 : 0));
    const Segment estimated = lazy.segment(k);
    EXPECT_GE(estimated.utf8_ix, above.utf8_ix) << name << ", estimated segment " << k;
    EXPECT_EQ(estimated.top, k > 0 ? above.top + above.height : px(0)) << name << ", estimated segment " << k;
    EXPECT_EQ(estimated.utf8_ix + estimated.len, lazy.segment_end(k)) << name << ", estimated segment " << k;
  }
  EXPECT_EQ(lazy.segment_end(lazy.segment_count() - 1), lazy.len()) << name;
}

TEST(LazyLine, SettledPartByPartItIsTheLineWrappedWhole) {
  // Every character is 10 px wide; each range of characters is a part.
  std::string words;
  for (int i = 0; i < 12; ++i) words += "aaa bb cccc d ";
  std::string base64;
  for (int i = 0; i < 20; ++i) base64 += "Zm9vYmFy/YmF6cXV4+";
  const std::string long_word = "ab cdefghijklmnopqrstuvwxyz ab cdefghijklmnopqrstuvwxyz";
  const struct {
    const char* name;
    std::string text;
    std::size_t chars_per_part;
    float wrap_width;
    std::optional<OverflowWrap> mode;
    std::optional<std::size_t> clamp;
    std::vector<float> line_heights = {24};
  } cases[] = {
      {"words, two characters a part", words, 2, 70, std::nullopt, std::nullopt},
      {"words in parts of three line heights", words, 4, 90, std::nullopt, std::nullopt, {24, 30, 18}},
      {"a word wider than the line, its start parts back", long_word, 3, 50, OverflowWrap::WrapNormal,
       std::nullopt},
      {"the same broken at words", long_word, 3, 50, OverflowWrap::WrapBreakWord, std::nullopt},
      {"the same broken anywhere", long_word, 3, 50, OverflowWrap::WrapAnywhere, std::nullopt},
      {"base64 wrapping at its slashes and pluses", base64, 5, 100, std::nullopt, std::nullopt},
      {"one character a part", words, 1, 60, std::nullopt, std::nullopt},
      {"the whole line in one part", words, 1000, 60, std::nullopt, std::nullopt},
      {"a clamp of 3", words, 2, 70, std::nullopt, 3},
      {"a clamp of 1", words, 2, 70, std::nullopt, 1},
      {"ideographs and emoji", "中文字符串😀中文字符串😀中文字符串😀", 1, 25, std::nullopt, std::nullopt},
      {"an over-wide first candidate, an empty first segment", "!ab!ab!ab", 1, 5, std::nullopt, std::nullopt},
      {"wider than the line: one segment", words, 2, 100000, std::nullopt, std::nullopt},
      {"one character", "a", 1, 5, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto text_system = std::make_shared<FakeTextSystem>();
    const std::vector<FontRange> ranges = ranges_of(c.text, c.chars_per_part, c.line_heights);
    const LineBoxState eager = eager_state(*text_system, c.text, ranges, px(c.wrap_width), c.clamp, c.mode);
    LazyLineBoxState lazy = lazy_state(text_system, c.text, ranges, px(c.wrap_width), c.clamp, c.mode);
    // Settled a little further each time, as a view scrolls down.
    for (Pixels bottom = px(0); !lazy.is_settled(); bottom += px(37)) {
      lazy.settle_to(bottom);
      expect_settled_like(lazy, eager, c.name);
    }
    ASSERT_EQ(lazy.segment_count(), eager.segment_count()) << c.name;
    expect_settled_like(lazy, eager, c.name);
    EXPECT_EQ(lazy.width(), eager.width) << c.name;
    EXPECT_EQ(lazy.height(), eager.height) << c.name;
    EXPECT_EQ(lazy.line().width, eager.line->width) << c.name;
  }
}

TEST(LazyLine, TheRowsInViewOfALongLineLayOutOnlyTheirParts) {
  std::string text;
  while (text.size() < 100'000) text += "lorem ipsum dolor sit amet ";
  auto text_system = std::make_shared<FakeTextSystem>();
  const std::vector<FontRange> ranges = ranges_of(text, 64, {24});
  const LineBoxState eager = eager_state(*text_system, text, ranges, px(400), std::nullopt, std::nullopt);
  const std::size_t parts_before = text_system->compute_line_part_calls();

  LazyLineBoxState lazy = lazy_state(text_system, text, ranges, px(400), std::nullopt, std::nullopt);
  lazy.settle_to(px(600));
  expect_settled_like(lazy, eager, "a view 600 px tall");
  // Settled down to the view's bottom, and laid out at most as far as the
  // segment after that one reaches, which decides where it ends.
  const std::size_t settled = lazy.settled_segment_count();
  ASSERT_GT(settled, 0u);
  const Segment last = lazy.segment(settled - 1);
  EXPECT_GE((last.top + last.height).value, 600.0f);
  const std::size_t parts = text_system->compute_line_part_calls() - parts_before;
  EXPECT_LE(parts, eager.segment_end(settled) / 64 + 2);
  EXPECT_LT(parts, ranges.size() / 20);
  EXPECT_FALSE(lazy.is_settled());
  // The rest is estimated: the box is about as tall as the line wrapped whole.
  EXPECT_NEAR(lazy.height().value, eager.height.value, eager.height.value * 0.05f);
}

// A long line of words, each range of 64 characters a part of its own.
std::string long_words(std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += "lorem ipsum dolor sit amet ";
  return text;
}

TEST(LazyLine, OnlyALongWrappedLineWithoutClampOrInlineElementsComesLazy) {
  const std::string long_text = long_words(kLinesSettledInViewFrom);
  const std::string short_text = long_text.substr(0, kLinesSettledInViewFrom - 1);
  const SpanElementLayout element{.bounds = {{px(0), px(0)}, {px(30), px(20)}}, .utf8_ix = 4};
  const struct {
    const char* name;
    const std::string& text;
    std::optional<float> wrap_width;
    std::optional<std::size_t> clamp;
    bool with_element;
    bool settles_in_view;
    bool lazy;
  } cases[] = {
      {"long, wrapped, settled in view", long_text, 400, std::nullopt, false, true, true},
      {"not settled in view by its caller", long_text, 400, std::nullopt, false, false, false},
      {"a byte short of the threshold", short_text, 400, std::nullopt, false, true, false},
      {"not wrapped", long_text, std::nullopt, std::nullopt, false, true, false},
      {"clamped", long_text, 400, 3, false, true, false},
      {"with an inline element", long_text, 400, std::nullopt, true, true, false},
  };
  for (const auto& c : cases) {
    auto text_system = std::make_shared<FakeTextSystem>();
    LineBoxStateCache cache(text_system);
    const std::vector<FontRange> ranges = ranges_of(c.text, 64, {24});
    std::optional<std::span<const SpanElementLayout>> elements;
    if (c.with_element) elements.emplace(&element, 1);
    const std::optional<Pixels> wrap_width = c.wrap_width ? std::optional(px(*c.wrap_width)) : std::nullopt;
    const auto state = cache.line_box_state(c.text, ranges, elements, wrap_width, c.clamp, std::nullopt,
                                            c.settles_in_view);
    EXPECT_EQ(state->lazy != nullptr, c.lazy) << c.name;
    EXPECT_EQ(text_system->compute_line_calls(), c.lazy ? 0u : 1u) << c.name;
    // The eager form and the lazy one are told apart by their keys.
    const auto eager = cache.line_box_state(c.text, ranges, elements, wrap_width, c.clamp, std::nullopt, false);
    EXPECT_EQ(eager->lazy, nullptr) << c.name;
    EXPECT_EQ(eager == state, !c.lazy) << c.name;
  }
}

TEST(LazyLine, ALineBoxSettledThroughTheCacheShowsTheLineWrappedWholeWhereItIsSettled) {
  const std::string text = long_words(200'000);
  auto text_system = std::make_shared<FakeTextSystem>();
  LineBoxStateCache cache(text_system);
  const std::vector<FontRange> ranges = ranges_of(text, 64, {24});
  const LineBox eager{{}, cache.line_box_state(text, ranges, std::nullopt, px(400), std::nullopt, std::nullopt), 0};
  const std::size_t parts_before = text_system->compute_line_part_calls();
  const LineBox lazy{{}, cache.line_box_state(text, ranges, std::nullopt, px(400), std::nullopt, std::nullopt, true),
                     0};
  ASSERT_NE(lazy.state->lazy, nullptr);

  // A view 600 px tall at the top lays out only the parts its rows need.
  EXPECT_TRUE(cache.settle_to(*lazy.state, px(600)));
  EXPECT_FALSE(cache.settle_to(*lazy.state, px(600))) << "settled already";
  const std::size_t settled = lazy.settled_segment_count();
  ASSERT_GT(settled, 0u);
  ASSERT_LT(settled, lazy.segment_count());
  EXPECT_GE((lazy.segment(settled - 1).top + lazy.segment(settled - 1).height).value, 600.0f);
  EXPECT_LT(text_system->compute_line_part_calls() - parts_before, ranges.size() / 20);

  // Settled rows answer as the line wrapped whole does; a byte or a point in
  // an estimated row lies at that row's start.
  for (std::size_t k = 0; k < settled; ++k) ASSERT_EQ(lazy.segment(k), eager.segment(k)) << "segment " << k;
  const std::size_t in_view = lazy.segment(settled / 2).utf8_ix + 3;
  EXPECT_EQ(lazy.position_height_from_utf8_ix(in_view), eager.position_height_from_utf8_ix(in_view));
  EXPECT_EQ(lazy.position_from_utf8_ix(in_view), eager.position_from_utf8_ix(in_view));
  const geometry::Point<Pixels> point{px(55), lazy.segment(settled / 2).top + px(5)};
  EXPECT_EQ(lazy.utf8_ix_from_position(point), eager.utf8_ix_from_position(point));
  EXPECT_EQ(lazy.utf8_ix_from_segment_ix_and_preferred_position_x(1, px(55)),
            eager.utf8_ix_from_segment_ix_and_preferred_position_x(1, px(55)));
  const Segment estimated = lazy.segment(settled + 2);
  const PositionHeight caret = lazy.position_height_from_utf8_ix(estimated.utf8_ix + 5);
  EXPECT_EQ(caret.position, (geometry::Point<Pixels>{px(0), estimated.top}));
  EXPECT_EQ(lazy.utf8_ix_from_position({px(55), estimated.top + px(5)}), estimated.utf8_ix);
  EXPECT_EQ(lazy.utf8_ix_from_segment_ix_and_preferred_position_x(settled + 2, px(55)), estimated.utf8_ix);

  // Settled on down to its end, it is the line wrapped whole.
  EXPECT_TRUE(cache.settle_to(*lazy.state, px(1e9f)));
  ASSERT_EQ(lazy.segment_count(), eager.segment_count());
  ASSERT_EQ(lazy.settled_segment_count(), eager.segment_count());
  for (std::size_t k = 0; k < eager.segment_count(); ++k) {
    ASSERT_EQ(lazy.segment(k), eager.segment(k)) << "segment " << k;
    ASSERT_EQ(drawn(lazy.state->glyph_runs(k)), drawn(eager.state->glyph_runs(k))) << "segment " << k;
  }
  EXPECT_EQ(lazy.size(), eager.size());
  const std::size_t near_end = text.size() - 7;
  EXPECT_EQ(lazy.position_height_from_utf8_ix(near_end), eager.position_height_from_utf8_ix(near_end));
  EXPECT_FALSE(cache.settle_to(*lazy.state, px(1e9f)));
}

}  // namespace
}  // namespace zuda::line
