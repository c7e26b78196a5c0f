#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "line/text_layout_support.h"
#include "zuda/line/glyph_run.h"
#include "zuda/line/line.h"
#include "zuda/line/line_box.h"
#include "zuda/line/line_part.h"
#include "zuda/line/position_height.h"

namespace zuda::line {
namespace {

using line::SpanElementLayout;
using geometry::Pixels;
using geometry::px;
using ::testing::ElementsAre;

// "abcdef" as the fake lays it out: one run, glyphs 10 px apart.
Line abcdef() {
  auto text_system = std::make_shared<zuda::testing::FakeTextSystem>();
  const FontRange runs[] = {testing::font_range(6)};
  return text_system->compute_line("abcdef", runs);
}

SpanElementLayout span_at(std::size_t utf8_ix, float width) { return {{{px(0), px(0)}, {px(width), px(16)}}, utf8_ix}; }

// Each item as text: a run as its bytes and first glyph x ("abc@0"), an
// element as its x and width ("[30+5]").
std::vector<std::string> items(const Line& line) {
  std::vector<std::string> described;
  for (const LineItem& item : line.items) {
    if (const auto* run = std::get_if<GlyphRun>(&item)) {
      std::string glyphs;
      for (const PlacedGlyph& glyph : run->glyphs) glyphs += line.text.view()[glyph.index];
      described.push_back(fmt::format("{}@{}", glyphs, run->x));
    } else {
      const auto& span = std::get<SpanElementLayout>(item);
      described.push_back(fmt::format("[{}+{}]", span.bounds.origin.x.value, span.bounds.size.width.value));
    }
  }
  return described;
}

TEST(GlyphRun, SplitCutsBeforeTheByte) {
  GlyphRun run = std::get<GlyphRun>(abcdef().items[0]);
  run.x = 5;  // its glyphs stand from its start and move with it
  auto [left, right] = std::move(run).split(3);
  EXPECT_EQ(left.glyphs.size(), 3u);
  EXPECT_EQ(left.len, 3u);
  EXPECT_EQ(left.x, 5.0);
  EXPECT_EQ(left.width, px(30));
  EXPECT_EQ(right.ix, 1u);
  EXPECT_EQ(right.utf8_ix, 3u);
  EXPECT_EQ(right.len, 3u);
  EXPECT_EQ(right.x, 35.0);
  EXPECT_EQ(right.width, px(30));
  EXPECT_EQ(right.glyphs.front().index, 3u);
  EXPECT_EQ(right.glyphs.front().position.x, px(0)) << "measured from the right part's start";
  EXPECT_EQ(right.glyph_x(1), 45.0);

  // Inside the last glyph's characters the right part is empty, at the run's end.
  GlyphRun ligature = std::get<GlyphRun>(abcdef().items[0]);
  ligature.glyphs.pop_back();  // "e" now draws "ef"
  auto [whole, nothing] = std::move(ligature).split(5);
  EXPECT_EQ(whole.width, px(60));
  EXPECT_TRUE(nothing.glyphs.empty());
  EXPECT_EQ(nothing.x, 60.0);
  EXPECT_EQ(nothing.width, px(0));
}

TEST(Line, InlineElementsMakeRoomAtTheirIndex) {
  const struct {
    const char* name;
    std::vector<SpanElementLayout> spans;
    std::vector<std::string> items;
    float width;
  } cases[] = {
      {"inside a run, which is cut", {span_at(3, 5)}, {"abc@0", "[30+5]", "def@35"}, 65},
      {"at the line's start", {span_at(0, 5)}, {"[0+5]", "abcdef@5"}, 65},
      {"at the line's end", {span_at(6, 5)}, {"abcdef@0", "[60+5]"}, 65},
      {"out of order, every glyph kept",
       {span_at(4, 5), span_at(2, 7)},
       {"ab@0", "[20+7]", "cd@27", "[47+5]", "ef@52"},
       72},
      {"beyond the line, dropped", {span_at(2, 5), span_at(9, 7)}, {"ab@0", "[20+5]", "cdef@25"}, 65},
      {"none", {}, {"abcdef@0"}, 60},
  };
  for (const auto& c : cases) {
    Line line = abcdef();
    line.set_span_element_layouts(std::span<const SpanElementLayout>(c.spans));
    EXPECT_EQ(items(line), c.items) << c.name;
    EXPECT_EQ(line.width, c.width) << c.name;
  }

  // A glyph moves with its run: "d" after a 5 px element at 3.
  Line line = abcdef();
  const SpanElementLayout tall[] = {{{{px(0), px(0)}, {px(5), px(40)}}, 3}};
  line.set_span_element_layouts(tall);
  EXPECT_EQ(std::get<GlyphRun>(line.items[2]).glyph_x(0), 35.0);
  EXPECT_EQ(line.line_height, px(40));
}

TEST(Line, NewTakesTheTallestRun) {
  EXPECT_EQ(Line().line_height, px(0));
  EXPECT_EQ(abcdef().line_height, testing::kLineHeight);
  EXPECT_EQ(abcdef().len(), 6u);
}

TEST(Line, PositionsInsideALigatureAreSharedOut) {
  // "a->b" in a code font: "->" is one glyph 20 px wide; "é" is one
  // character of two bytes.
  std::vector<GlyphRun> runs(1);
  runs[0].len = 6;
  runs[0].width = px(40);
  runs[0].glyphs = {{{px(0), px(0)}, 0, {}, false},
                    {{px(10), px(0)}, 1, {}, false},
                    {{px(30), px(0)}, 3, {}, false},
                    {{px(40), px(0)}, 4, {}, false}};
  runs[0].width = px(50);
  const Line line(std::move(runs), "a->bé", 50);
  EXPECT_EQ(line.position_x_from_utf8_ix(1), 10.0);
  EXPECT_EQ(line.position_x_from_utf8_ix(2), 20.0);  // between "-" and ">"
  EXPECT_EQ(line.position_x_from_utf8_ix(3), 30.0);
  EXPECT_EQ(line.position_x_from_utf8_ix(5), 50.0);  // inside "é": the line's width
  EXPECT_EQ(line.position_x_from_utf8_ix(6), 50.0);  // the end
}

TEST(Line, IndexAtX) {
  const Line line = abcdef();
  EXPECT_EQ(line.utf8_ix_from_position_x(-1.0), std::nullopt);
  EXPECT_EQ(line.utf8_ix_from_position_x(-0.0), 0u);
  EXPECT_EQ(line.utf8_ix_from_position_x(0.0), 0u);
  EXPECT_EQ(line.utf8_ix_from_position_x(17.0), 1u);  // the right half of "b"
  EXPECT_EQ(line.utf8_ix_from_position_x(60.0), 6u);
  EXPECT_EQ(line.utf8_ix_from_position_x(61.0), 6u);
}

// A line of twenty runs of three bytes, 10 px a byte, as a long line is
// shaped a piece at a time: run 9 ends in a glyph drawing two bytes, and an
// element 5 px wide stands before byte 45. Its queries find the run a byte
// or an x falls in, and answer as a walk from the line's start does.
TEST(Line, QueriesOverManyRunsAnswerAsAWalkDoes) {
  std::vector<GlyphRun> runs(20);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    GlyphRun& run = runs[r];
    run.ix = r;
    run.utf8_ix = 3 * r;
    run.len = 3;
    run.x = 30.0 * static_cast<double>(r);
    run.width = px(30);
    const std::size_t glyphs = r == 9 ? 2 : 3;  // bytes 28 and 29 are one glyph
    for (std::size_t g = 0; g < glyphs; ++g) {
      run.glyphs.push_back({.position = {px(10.0f * static_cast<float>(g)), px(0)}, .index = static_cast<std::uint32_t>(3 * r + g)});
    }
  }
  Line line(std::move(runs), std::string(60, 'a'), 600);
  const SpanElementLayout element = span_at(45, 5);
  line.set_span_element_layouts(std::span(&element, 1));

  const struct {
    std::size_t ix;
    float x;
  } positions[] = {{0, 0},    {3, 30},   {27, 270}, {28, 280}, {29, 290} /* inside the two-byte glyph */,
                   {30, 300}, {44, 440}, {45, 455}, {59, 595}, {60, 605} /* the end */};
  for (const auto& c : positions) EXPECT_EQ(line.position_x_from_utf8_ix(c.ix), c.x) << "byte " << c.ix;

  const struct {
    float x;
    std::optional<std::size_t> ix;
  } indices[] = {{-1, std::nullopt}, {0, 0},   {285, 28},  {299, 28}, {300, 30},
                 {452, 45} /* on the element */, {455, 45}, {604, 59}, {606, 60}};
  for (const auto& c : indices) EXPECT_EQ(line.utf8_ix_from_position_x(c.x), c.ix) << "x " << c.x;
}

// The fake's parts end between its runs; laid out part after part, a line
// gets its whole layout: an empty range's run, runs cut at kRunReach (a
// 100 px font reaches it after 5,243 letters) and the ranges after them.
TEST(FakeTextSystem, ALineLaidOutPartByPartIsTheWholeLine) {
  zuda::testing::FakeTextSystem text_system;
  const xstd::SharedString text("héllo" + std::string(12'000, 'a') + "wörld");
  const FontRange ranges[] = {{.len = 6, .font_size = px(16)},
                              {.len = 0, .font_size = px(16)},
                              {.len = 12'000, .font_size = px(100)},
                              {.len = text.size(), .font_id = font::FontId{1}, .font_size = px(16)}};
  const Line whole = text_system.compute_line(text, ranges);
  ASSERT_EQ(whole.items.size(), 6u);
  for (const std::size_t step : {std::size_t{1}, std::size_t{5'000}, text.size()}) {
    std::vector<LineItem> items;
    LineCut from;
    for (int parts = 0; from.utf8_ix < text.size() && parts < 100; ++parts) {
      LinePart part = text_system.compute_line_part(text, ranges, from, from.utf8_ix + step);
      for (GlyphRun& run : part.runs) items.emplace_back(std::move(run));
      from = part.end;
    }
    EXPECT_TRUE(std::ranges::equal(items, whole.items)) << "a step of " << step;
    EXPECT_EQ(from.x, whole.width);
  }
}

TEST(LineRecords, DebugForms) {
  auto state = std::make_shared<LineBoxState>(LineBoxState::unwrapped(std::make_shared<const Line>(abcdef())));
  const LineBox box{{}, state, 7};
  EXPECT_EQ(fmt::format("{:?}", box), "LineBox { len: 6, segment_len: 1, utf8_ix: 7 }");
  EXPECT_EQ(
      fmt::format("{:?}", PositionHeight::new_(px(1), px(2), px(3))),
      fmt::format("PositionHeight {{ position: {:?}, height: {:?} }}", geometry::Point<Pixels>{px(1), px(2)}, px(3)));
  const LineStyleRun run{{0.0f, 0.0f, 0.0f, 1.0f}, 3, std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(fmt::format("{:?}", run),
            fmt::format("LineStyleRun {{ color: {:?}, len: 3, strikethrough: None, underline: None, "
                        "background_color: None }}",
                        run.color));
}

}  // namespace
}  // namespace zuda::line
