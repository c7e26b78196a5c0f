#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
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
#include "zuda/testing/shown_glyphs.h"

namespace zuda::line {
namespace {

using geometry::Pixels;
using geometry::px;
using style::OverflowWrap;
using zuda::testing::FakeTextSystem;
using zuda::testing::shown_glyphs;

// The fake lays a line out a font range at a time: ranges of `chars`
// characters each make as many parts, their line heights taken in turn
// from `line_heights`, and their font sizes from `font_sizes` (the fake's
// characters are half as wide) when given.
std::vector<FontRange> ranges_of(std::string_view text, std::size_t chars, const std::vector<float>& line_heights,
                                 const std::vector<float>& font_sizes = {}) {
  std::vector<FontRange> ranges;
  std::size_t in_range = chars;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool starts_char = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts_char && in_range++ == chars) {
      ranges.push_back(testing::font_range(0));
      ranges.back().line_height = px(line_heights[(ranges.size() - 1) % line_heights.size()]);
      if (!font_sizes.empty()) ranges.back().font_size = px(font_sizes[(ranges.size() - 1) % font_sizes.size()]);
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

std::size_t glyphs_laid_out(const Line& line) {
  std::size_t glyphs = 0;
  for (const LineItem& item : line.items) {
    if (const auto* run = std::get_if<GlyphRun>(&item)) glyphs += run->glyphs.size();
  }
  return glyphs;
}

TEST(LazyLine, ARowWiderThanTheLineIsLaidOutAsFarAsItShowsAndWrapsAsTheLineWrappedWhole) {
  // Every character is 10 px wide; the line wraps at 300 px and a row shows
  // 600 px of itself. Each range of characters is a part.
  const std::string letters(20'000, 'a');
  const std::string word = "ab cd " + std::string(20'000, 'x') + "/ef gh ij kl";
  const std::string after_space = "ab " + std::string(20'000, 'y') + " cd ef gh";
  const std::string two_words = std::string(24'000, 'a') + "/" + std::string(24'000, 'b') + "+cc dd ee";
  std::string cyrillic;
  while (cyrillic.size() < 30'000) cyrillic += "жыз\u0483éü";
  cyrillic += " ab cd";
  const struct {
    const char* name;
    std::string text;
    std::size_t chars_per_part;
    std::optional<OverflowWrap> mode = std::nullopt;
    std::vector<float> line_heights = {24};
    std::vector<float> font_sizes = {};
    bool passes_over = true;
  } cases[] = {
      {"letters with no break: one row, its last letter on the next", letters, 5000},
      {"a word wider than the line between words", word, 5000},
      {"the same in parts of three line heights and font sizes", word, 5000, std::nullopt, {24, 30, 18},
       {20, 30, 14}},
      {"a word after a space, the next row starting back at it", after_space, 5000},
      {"two words wider than the line", two_words, 6000},
      {"Cyrillic and Latin letters with a combining mark", cyrillic, 5000},
      {"in one part: laid out whole", word, 100'000, std::nullopt, {24}, {}, false},
      {"broken at words: no row overflows", letters, 5000, OverflowWrap::WrapBreakWord, {24}, {}, false},
      {"parts too short to pass over", word, 2000, std::nullopt, {24}, {}, false},
  };
  constexpr double kShownWidth = 600;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto text_system = std::make_shared<FakeTextSystem>();
    const std::vector<FontRange> ranges = ranges_of(c.text, c.chars_per_part, c.line_heights, c.font_sizes);
    const LineBoxState eager = eager_state(*text_system, c.text, ranges, px(300), std::nullopt, c.mode);
    LazyLineBoxState lazy = lazy_state(text_system, c.text, ranges, px(300), std::nullopt, c.mode);
    for (Pixels bottom = px(0); !lazy.is_settled(); bottom += px(500)) {
      lazy.settle_to(bottom, px(kShownWidth));
    }
    ASSERT_EQ(lazy.segment_count(), eager.segment_count());
    for (std::size_t k = 0; k < eager.segment_count(); ++k) {
      const Segment laid_out = lazy.segment(k);
      const Segment whole = eager.segment(k);
      EXPECT_EQ(laid_out.utf8_ix, whole.utf8_ix) << "segment " << k;
      EXPECT_EQ(laid_out.len, whole.len) << "segment " << k;
      EXPECT_EQ(laid_out.top, whole.top) << "segment " << k;
      EXPECT_EQ(laid_out.height, whole.height) << "segment " << k;
      if (whole.width.value <= kShownWidth) {
        EXPECT_EQ(laid_out.width, whole.width) << "segment " << k;
      }
      EXPECT_EQ(shown_glyphs(lazy.glyph_runs(k), laid_out, kShownWidth),
                shown_glyphs(eager.glyph_runs(k), whole, kShownWidth))
          << "segment " << k;
    }
    EXPECT_EQ(lazy.width(), eager.width);
    EXPECT_EQ(lazy.height(), eager.height);
    const std::size_t laid_out = glyphs_laid_out(lazy.line());
    const std::size_t whole = glyphs_laid_out(*eager.line);
    if (c.passes_over) {
      EXPECT_LT(laid_out, whole / 2);
    } else {
      EXPECT_EQ(laid_out, whole);
    }
  }
}

TEST(LazyLine, ARowShownWiderThanItWasLaidOutIsLaidOutAgainAsFarDown) {
  const std::string text = std::string(40'000, 'a') + "/" + std::string(40'000, 'b') + " cc dd";
  auto text_system = std::make_shared<FakeTextSystem>();
  const std::vector<FontRange> ranges = ranges_of(text, 5000, {24});
  const LineBoxState eager = eager_state(*text_system, text, ranges, px(300), std::nullopt, std::nullopt);
  LazyLineBoxState lazy = lazy_state(text_system, text, ranges, px(300), std::nullopt, std::nullopt);
  lazy.settle_to(px(30), px(600));
  const std::size_t settled = lazy.settled_segment_count();
  ASSERT_GE(settled, 2u);
  const std::size_t narrow = glyphs_laid_out(lazy.line());
  EXPECT_LT(narrow, text.size() / 4);

  // Shown narrower, nothing more is laid out; wider than a stretch passed
  // over, it is laid out again, as far down as before.
  lazy.settle_to(px(30), px(200));
  EXPECT_EQ(glyphs_laid_out(lazy.line()), narrow);
  lazy.settle_to(px(0), px(60'000));
  EXPECT_GE(lazy.settled_segment_count(), settled);
  EXPECT_GT(glyphs_laid_out(lazy.line()), narrow);
  for (std::size_t k = 0; k < settled; ++k) {
    EXPECT_EQ(shown_glyphs(lazy.glyph_runs(k), lazy.segment(k), 60'000),
              shown_glyphs(eager.glyph_runs(k), eager.segment(k), 60'000))
        << "segment " << k;
  }
  // Shown whole, it is the line wrapped whole.
  lazy.settle_to(px(1e9f));
  ASSERT_TRUE(lazy.is_settled());
  expect_settled_like(lazy, eager, "shown whole");
  EXPECT_EQ(glyphs_laid_out(lazy.line()), glyphs_laid_out(*eager.line));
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

// The glyphs `lazy` holds, and how many of its parts hold any: read from
// its line, whose items the queries do not fill again.
struct GlyphsHeld {
  std::size_t runs = 0;
  std::size_t glyphs = 0;
};

GlyphsHeld glyphs_held(const LineBoxState& lazy) {
  GlyphsHeld held;
  for (const LineItem& item : lazy.lazy->line().items) {
    const std::size_t glyphs = std::get<GlyphRun>(item).glyphs.size();
    held.runs += glyphs > 0 ? 1 : 0;
    held.glyphs += glyphs;
  }
  return held;
}

// `ranges` from byte `from` on.
std::vector<FontRange> ranges_from(std::span<const FontRange> ranges, std::size_t from) {
  std::vector<FontRange> rest;
  std::size_t start = 0;
  for (const FontRange& range : ranges) {
    const std::size_t end = start + range.len;
    if (end > from) {
      rest.push_back(range);
      if (start < from) rest.back().len = end - from;
    }
    start = end;
  }
  return rest;
}

// A line wrapped at 400 px, whole and in the lazy form, from one cache, its
// rows shown `shown_width` along (whole without one).
struct FarRowsCase {
  const char* name;
  const std::string& text;
  std::size_t chars_per_part = 64;
  std::vector<float> line_heights = {24};
  std::optional<float> shown_width = std::nullopt;
};

class WrappedBothWays {
 public:
  static constexpr float kViewHeight = 600;

  explicit WrappedBothWays(const FarRowsCase& c)
      : case_(c),
        ranges_(ranges_of(c.text, c.chars_per_part, c.line_heights)),
        eager_{{}, cache_.line_box_state(c.text, ranges_, std::nullopt, px(400), std::nullopt, std::nullopt), 0},
        lazy_{{}, cache_.line_box_state(c.text, ranges_, std::nullopt, px(400), std::nullopt, std::nullopt, true), 0} {
    EXPECT_NE(lazy_.state->lazy, nullptr);
  }

  const LineBox& lazy() const { return lazy_; }
  const LineBox& eager() const { return eager_; }
  std::size_t parts() const { return ranges_.size(); }
  std::size_t parts_laid_out() const { return text_system_->compute_line_part_calls(); }

  // Settled for a view from `top`, as a span does: again while that changes
  // the box.
  void settle_view(Pixels top) {
    const std::optional<Pixels> shown_width =
        case_.shown_width ? std::optional(px(*case_.shown_width)) : std::nullopt;
    while (cache_.settle_to(*lazy_.state, top + px(kViewHeight), shown_width, top)) {
    }
  }

  // The rows from `top` to `bottom` draw and answer as the line wrapped
  // whole does, as a span painting them and hit-testing in them reads them.
  void expect_rows_like_whole(Pixels top, Pixels bottom, const std::string& where) const {
    SCOPED_TRACE(where);
    const double compared_width = case_.shown_width.value_or(1e9f);
    std::size_t rows = 0;
    for (std::size_t k = 0; k < lazy_.settled_segment_count(); ++k) {
      const Segment row = lazy_.segment(k);
      if (row.top.value + row.height.value <= top.value || row.top.value >= bottom.value) continue;
      ++rows;
      const Segment whole = eager_.segment(k);
      ASSERT_EQ(row.utf8_ix, whole.utf8_ix) << "segment " << k;
      ASSERT_EQ(row.top, whole.top) << "segment " << k;
      EXPECT_EQ(shown_glyphs(lazy_.state->glyph_runs(k), row, compared_width),
                shown_glyphs(eager_.state->glyph_runs(k), whole, compared_width))
          << "segment " << k;
      if (case_.shown_width) continue;  // positions past a stretch passed over are estimates
      for (const std::size_t ix : {row.utf8_ix, row.utf8_ix + row.len / 2, row.utf8_ix + row.len - 1}) {
        EXPECT_EQ(lazy_.position_height_from_utf8_ix(ix), eager_.position_height_from_utf8_ix(ix)) << "byte " << ix;
      }
      for (const float x : {0.f, 55.f, 395.f}) {
        const geometry::Point<Pixels> point{px(x), row.top + px(5)};
        EXPECT_EQ(lazy_.utf8_ix_from_position(point), eager_.utf8_ix_from_position(point)) << "x " << x;
        EXPECT_EQ(lazy_.utf8_ix_from_segment_ix_and_preferred_position_x(k, px(x)),
                  eager_.utf8_ix_from_segment_ix_and_preferred_position_x(k, px(x)))
            << "x " << x;
      }
    }
    EXPECT_GT(rows, 0u);
  }
  void expect_view_like_whole(Pixels top, const std::string& where) const {
    expect_rows_like_whole(top, top + px(kViewHeight), where);
  }

  // The rows of the view from `top` are settled, and draw and answer as the
  // line wrapped whole from the first of them does, placed from its top:
  // rows settled from a row start found near a view far down the line.
  void expect_view_like_wrapped_from_its_first_row(Pixels top, const std::string& where) const {
    SCOPED_TRACE(where);
    const std::optional<std::size_t> first_k = lazy_.segment_ix_from_y(top);
    ASSERT_TRUE(first_k);
    FakeTextSystem fresh;
    std::size_t from = 0;
    Pixels from_top;
    std::size_t first_row = 0;
    std::optional<LineBox> whole;
    // Wrapped whole from row `k`'s start.
    const auto wrap_from = [&](std::size_t k) {
      const Segment first = lazy_.segment(k);
      from = first.utf8_ix;
      from_top = first.top;
      first_row = k;
      whole.emplace(LineBox{{},
                            std::make_shared<const LineBoxState>(eager_state(
                                fresh, std::string_view(case_.text).substr(from), ranges_from(ranges_, from), px(400),
                                std::nullopt, std::nullopt)),
                            0});
    };
    wrap_from(*first_k);
    const double compared_width = case_.shown_width.value_or(1e9f);
    const auto placed = [&](PositionHeight at) {
      at.position.y += from_top;
      return at;
    };
    for (std::size_t k = *first_k; k < lazy_.segment_count() && lazy_.segment(k).top.value < (top + px(kViewHeight)).value;
         ++k) {
      const Segment row = lazy_.segment(k);
      ASSERT_TRUE(lazy_.state->segment_is_settled(k)) << "segment " << k;
      if (k > first_row && row.utf8_ix != whole->segment(k - first_row).utf8_ix + from) {
        // Where rows settled from two starts meet, the row above ends where
        // the one below starts, short of where the whole wrap ends it.
        const Segment whole_above = whole->segment(k - first_row - 1);
        ASSERT_LT(row.utf8_ix, whole_above.utf8_ix + from + whole_above.len) << "segment " << k;
        wrap_from(k);
      }
      const std::size_t j = k - first_row;
      ASSERT_LT(j, whole->segment_count());
      const Segment expected = whole->segment(j);
      ASSERT_EQ(row.utf8_ix, expected.utf8_ix + from) << "segment " << k;
      const bool meets_below = k + 1 < lazy_.segment_count() && lazy_.state->segment_is_settled(k + 1) &&
                               lazy_.segment(k + 1).utf8_ix < expected.utf8_ix + from + expected.len;
      if (!meets_below) {
        ASSERT_EQ(row.len, expected.len) << "segment " << k;
      }
      ASSERT_EQ(row.top, expected.top + from_top) << "segment " << k;
      ASSERT_EQ(row.height, expected.height) << "segment " << k;
      std::vector<zuda::testing::ShownGlyph> expected_glyphs =
          shown_glyphs(whole->state->glyph_runs(j), expected, compared_width);
      for (zuda::testing::ShownGlyph& glyph : expected_glyphs) glyph.index += from;
      if (meets_below) {
        std::erase_if(expected_glyphs, [&](const auto& glyph) { return glyph.index >= row.utf8_ix + row.len; });
      }
      EXPECT_EQ(shown_glyphs(lazy_.state->glyph_runs(k), row, compared_width), expected_glyphs) << "segment " << k;
      if (case_.shown_width || meets_below) continue;  // positions past a stretch passed over are estimates
      for (const std::size_t ix : {row.utf8_ix, row.utf8_ix + row.len / 2, row.utf8_ix + row.len - 1}) {
        EXPECT_EQ(lazy_.position_height_from_utf8_ix(ix), placed(whole->position_height_from_utf8_ix(ix - from)))
            << "byte " << ix;
      }
      for (const float x : {0.f, 55.f, 395.f}) {
        const auto hit = whole->utf8_ix_from_position({px(x), expected.top + px(5)});
        ASSERT_TRUE(hit);
        EXPECT_EQ(lazy_.utf8_ix_from_position({px(x), row.top + px(5)}), *hit + from) << "x " << x;
        const auto preferred = whole->utf8_ix_from_segment_ix_and_preferred_position_x(j, px(x));
        ASSERT_TRUE(preferred);
        EXPECT_EQ(lazy_.utf8_ix_from_segment_ix_and_preferred_position_x(k, px(x)), *preferred + from) << "x " << x;
      }
    }
  }

  // The glyphs held are those of the rows within a few screens of `views`
  // views, whatever the line's length.
  void expect_few_held(std::size_t views, const std::string& where) const {
    const GlyphsHeld held = glyphs_held(*lazy_.state);
    EXPECT_LT(held.glyphs, views * case_.text.size() / 10) << where;
  }

  // Where the rows of the view at the line's end begin.
  Pixels end_top() const { return lazy_.size().height - px(kViewHeight); }

 private:
  const FarRowsCase& case_;
  std::shared_ptr<FakeTextSystem> text_system_ = std::make_shared<FakeTextSystem>();
  LineBoxStateCache cache_{text_system_};
  std::vector<FontRange> ranges_;
  LineBox eager_;
  LineBox lazy_;
};

// Base64 and words, every character 10 px wide; each range of 64
// characters a part.
struct FarRowsTexts {
  FarRowsTexts() {
    while (base64.size() < 300'000) base64 += "Zm9vYmFy/YmF6cXV4+";
  }
  std::string base64;
  std::string words = long_words(300'000);
  std::string wide_word = long_words(100'000) + std::string(30'000, 'x') + long_words(100'000);
};

TEST(LazyLine, RowsFarFromTheViewLetTheirGlyphsGoAndShowAsTheWholeWrapWhenBackInView) {
  const FarRowsTexts texts;
  const FarRowsCase cases[] = {
      {"base64 wrapping at its slashes and pluses", texts.base64},
      {"words in parts of three line heights", texts.words, 64, {24, 30, 18}},
      // Parts long enough that most of the wide word is passed over: the
      // parts after it start where laying out went on.
      {"a word wider than the line among words, rows shown 600 px", texts.wide_word, 5000, {24}, 600},
  };
  for (const FarRowsCase& c : cases) {
    SCOPED_TRACE(c.name);
    WrappedBothWays line(c);
    line.settle_view(px(0));
    line.expect_view_like_whole(px(0), "at the top");
    // Scrolled to its end in one step, then back a screen at a time.
    line.settle_view(px(1e9f));
    line.settle_view(line.end_top());
    EXPECT_EQ(line.lazy().state->segment_end(line.lazy().segment_count() - 1), c.text.size());
    line.expect_view_like_wrapped_from_its_first_row(line.end_top(), "at the end");
    line.expect_few_held(1, "at the end");
    // A row let go, in no view (a caret left far above), answers as the
    // whole wrap does.
    if (!c.shown_width) {
      const Segment far_above = line.lazy().segment(line.lazy().settled_segment_count() / 2);
      line.expect_rows_like_whole(far_above.top, far_above.top + px(1), "a row far above");
    }

    const Pixels middle = px(std::floor(line.end_top().value / 2));
    const Pixels half_up = middle - px(WrappedBothWays::kViewHeight / 2);
    line.settle_view(middle);
    line.expect_view_like_wrapped_from_its_first_row(middle, "in the middle");
    line.expect_few_held(1, "in the middle");
    line.settle_view(half_up);
    line.expect_view_like_wrapped_from_its_first_row(half_up, "half a screen up from the middle");
    // Scrolled to and fro, nothing is laid out again.
    const std::size_t parts_before = line.parts_laid_out();
    line.settle_view(middle);
    line.expect_view_like_wrapped_from_its_first_row(middle, "back in the middle");
    line.settle_view(half_up);
    line.expect_view_like_wrapped_from_its_first_row(half_up, "half a screen up again");
    EXPECT_EQ(line.parts_laid_out(), parts_before) << "scrolled to and fro";
    line.settle_view(px(0));
    line.expect_view_like_whole(px(0), "back at the top");
    line.expect_few_held(1, "back at the top");
    EXPECT_LT(line.parts_laid_out() - parts_before, line.parts() / 4) << "back at the top";
  }
}

// A view jumping far down a long line settles a few screens of rows from a
// row start near it, whatever the line's length; scrolled step by step
// through the estimate above or below them, the rows shown stay where they
// were; scrolled step by step from the top, the rows are those of the
// whole wrap.
TEST(LazyLine, AFarJumpSettlesAFewScreensFromARowStartNearTheViewAndStepsThroughTheEstimateKeepRowsInPlace) {
  std::string base64;
  while (base64.size() < 400'000) base64 += "Zm9vYmFy/YmF6cXV4+";
  const std::string words = long_words(400'000);
  const FarRowsCase cases[] = {
      {"base64 wrapping at its slashes and pluses", base64},
      {"words", words},
  };
  constexpr Pixels kStep = px(250);
  // Every row in view when `top` was shown is where it was.
  const auto rows_in_view = [](const LineBox& box, Pixels top) {
    std::vector<Segment> rows;
    for (std::size_t k = box.segment_ix_from_y(top).value_or(0);
         k < box.segment_count() && box.segment(k).top.value < (top + px(WrappedBothWays::kViewHeight)).value; ++k) {
      rows.push_back(box.segment(k));
    }
    return rows;
  };
  const auto expect_in_place = [](const LineBox& box, const std::vector<Segment>& rows, const std::string& where) {
    for (const Segment& row : rows) {
      const Segment now = box.segment(box.segment_ix_from_y(row.top + px(1)).value_or(0));
      EXPECT_EQ(now.utf8_ix, row.utf8_ix) << where;
      EXPECT_EQ(now.len, row.len) << where;
      EXPECT_EQ(now.top, row.top) << where;
      EXPECT_EQ(now.height, row.height) << where;
    }
  };
  for (const FarRowsCase& c : cases) {
    SCOPED_TRACE(c.name);
    WrappedBothWays line(c);
    line.settle_view(px(0));
    const std::size_t rows_per_part_bound = 200;
    const struct {
      const char* name;
      double at;  // of the way down the estimated height
    } jumps[] = {{"to the end", 1.0}, {"to the middle", 0.5}, {"back to a third", 0.33}, {"to a tenth", 0.1}};
    for (const auto& jump : jumps) {
      const std::size_t parts_before = line.parts_laid_out();
      const Pixels top = px(std::floor(line.end_top().value * static_cast<float>(jump.at)));
      line.settle_view(top);
      const Pixels shown = jump.at == 1.0 ? line.end_top() : top;
      line.settle_view(shown);
      line.expect_view_like_wrapped_from_its_first_row(shown, jump.name);
      EXPECT_LT(line.parts_laid_out() - parts_before, rows_per_part_bound) << jump.name;
      // Step by step up and down through the estimate around the view: the
      // rows shown stay in place, and every view is settled from a row start.
      Pixels at = shown;
      for (int step = 0; step < 24; ++step) {
        const std::vector<Segment> before = rows_in_view(line.lazy(), at);
        at = std::max(px(0), at - kStep);
        line.settle_view(at);
        expect_in_place(line.lazy(), before, std::string(jump.name) + ", a step up");
        line.expect_view_like_wrapped_from_its_first_row(at, std::string(jump.name) + ", a step up");
      }
      for (int step = 0; step < 36 && at.value + kStep.value < line.end_top().value; ++step) {
        const std::vector<Segment> before = rows_in_view(line.lazy(), at);
        at += kStep;
        line.settle_view(at);
        expect_in_place(line.lazy(), before, std::string(jump.name) + ", a step down");
        line.expect_view_like_wrapped_from_its_first_row(at, std::string(jump.name) + ", a step down");
      }
    }
    // From the top, step by step: the rows are the whole wrap's.
    WrappedBothWays from_top(c);
    for (Pixels top = px(0); top.value < 20'000; top += kStep) {
      from_top.settle_view(top);
      from_top.expect_view_like_whole(top, "a step down from the top");
    }
  }
}

// One line shown in two places of one width (a message in two lanes), each
// at its own scroll place: both settle the one shared state in a frame
// before either paints, and each draws and answers as the line wrapped
// whole from the first row it shows, however far the other is scrolled,
// frame after frame.
TEST(LazyLine, ALineShownInTwoPlacesAtOnceShowsAsTheWholeWrapInBothAsEitherScrollsFar) {
  const FarRowsTexts texts;
  const FarRowsCase cases[] = {
      {"base64 wrapping at its slashes and pluses", texts.base64},
      {"a word wider than the line among words, rows shown 600 px", texts.wide_word, 5000, {24}, 600},
  };
  for (const FarRowsCase& c : cases) {
    SCOPED_TRACE(c.name);
    WrappedBothWays line(c);
    line.settle_view(px(1e9f));  // the end, so that every place below is settled
    const Pixels end = line.end_top();
    const Pixels middle = px(std::floor(end.value / 2));
    const struct {
      Pixels first;
      Pixels second;
    } frames[] = {
        {px(0), px(0)},
        {px(0), end},                      // the second scrolled far: the first's rows stay drawn
        {px(0), middle},
        {middle, px(0)},                   // the first scrolled far, the second back at the top
        {px(0), px(0)},                    // both back where the first was let go
        {end, middle - px(300)},
    };
    for (std::size_t f = 0; f < std::size(frames); ++f) {
      const std::string frame = "frame " + std::to_string(f);
      line.settle_view(frames[f].first);
      line.settle_view(frames[f].second);
      line.expect_view_like_wrapped_from_its_first_row(frames[f].first, frame + ", the first place");
      line.expect_view_like_wrapped_from_its_first_row(frames[f].second, frame + ", the second place");
      line.expect_few_held(2, frame);
    }
  }
}

}  // namespace
}  // namespace zuda::line
