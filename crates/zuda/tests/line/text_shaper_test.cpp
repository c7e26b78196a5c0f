#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <memory>
#include <vector>

#include "line/text_layout_support.h"
#include "xlog/testing/log_capture.h"
#include "zuda/text_system/text_shaper.h"

namespace zuda::text_system {
namespace {

using geometry::px;
using line::testing::kFont;
using line::testing::kFontSize;
using line::testing::kLineHeight;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr color::Hsla kBlack{0.0f, 0.0f, 0.0f, 1.0f};
constexpr color::Hsla kRed{0.0f, 1.0f, 0.5f, 1.0f};

LineRun run(std::size_t len, color::Hsla color = kBlack, font::FontId font_id = kFont) {
  return {.color = color, .len = len, .font_id = font_id, .font_size = kFontSize, .line_height = kLineHeight};
}

std::vector<std::size_t> style_run_lengths(const line::LineBox& box) {
  std::vector<std::size_t> lengths;
  for (const line::LineStyleRun& style_run : box.line_style_runs) lengths.push_back(style_run.len);
  return lengths;
}

// The glyph runs the platform made: one per font run it was given.
std::size_t glyph_runs(const line::LineBox& box) { return box.state->line->items.size(); }

class TextShaperTest : public ::testing::Test {
 protected:
  TextShaper::LineBoxes shape(std::string_view text, std::span<const LineRun> runs,
                              std::optional<float> wrap_width = std::nullopt,
                              std::optional<std::size_t> line_clamp = std::nullopt) {
    return shaper_.shape(text, runs, std::nullopt, kLineHeight,
                         wrap_width ? std::optional(px(*wrap_width)) : std::nullopt, line_clamp, std::nullopt);
  }

  std::shared_ptr<zuda::testing::FakeTextSystem> text_system_ = std::make_shared<zuda::testing::FakeTextSystem>();
  TextShaper shaper_{text_system_};
};

TEST_F(TextShaperTest, HardLinesAndTheirLineBreaks) {
  // The line break takes the run's middle byte.
  const LineRun one_run[] = {run(3)};
  const auto boxes = shape("a\nb", one_run);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].utf8_ix, 0u);
  EXPECT_EQ(boxes[1].utf8_ix, 2u);
  EXPECT_THAT(style_run_lengths(boxes[0]), ElementsAre(1u));
  EXPECT_THAT(style_run_lengths(boxes[1]), ElementsAre(1u));

  // A trailing line break ends in an empty line a line tall.
  const LineRun two_bytes[] = {run(2)};
  const auto trailing = shape("a\n", two_bytes);
  ASSERT_EQ(trailing.size(), 2u);
  EXPECT_EQ(trailing[1].len(), 0u);
  EXPECT_THAT(trailing[1].state->segments, ElementsAre(line::Segment{.height = kLineHeight}));

  // An empty text is one empty line; empty lines never reach the platform
  // (the calls so far were "a" and "b").
  EXPECT_EQ(shape("", {}).size(), 1u);
  EXPECT_EQ(shape("\n\n", {}).size(), 3u);
  EXPECT_EQ(text_system_->compute_line_calls(), 2u);
}

TEST_F(TextShaperTest, RunsMergeByFontAndByLook) {
  // Same font, two colours: one font run, two style runs.
  const LineRun colours[] = {run(2, kBlack), run(2, kRed)};
  const auto by_colour = shape("abcd", colours);
  EXPECT_EQ(glyph_runs(by_colour[0]), 1u);
  EXPECT_THAT(style_run_lengths(by_colour[0]), ElementsAre(2u, 2u));

  // Same colour, two fonts: two font runs, one style run.
  const LineRun fonts[] = {run(2, kBlack, font::FontId{0}), run(2, kBlack, font::FontId{1})};
  const auto by_font = shape("abcd", fonts);
  EXPECT_EQ(glyph_runs(by_font[0]), 2u);
  EXPECT_THAT(style_run_lengths(by_font[0]), ElementsAre(4u));

  // Runs of no bytes are passed over, also at a line break.
  const LineRun with_empty[] = {run(1), run(0, kRed), run(3), run(0, kRed)};
  const auto lines = shape("a\nbc", with_empty);
  EXPECT_THAT(style_run_lengths(lines[0]), ElementsAre(1u));
  EXPECT_THAT(style_run_lengths(lines[1]), ElementsAre(2u));
}

TEST_F(TextShaperTest, AClampCountsVisualLinesAcrossHardLines) {
  // The first hard line alone would take three visual lines at 40 px.
  const LineRun runs[] = {run(18)};
  const auto clamped = shape("aaa bbb ccc\nddd ee", runs, 40, 2);
  ASSERT_EQ(clamped.size(), 1u);
  EXPECT_EQ(clamped[0].segment_count(), 2u);

  const auto unclamped = shape("aaa bbb ccc\nddd ee", runs, 40);
  EXPECT_EQ(unclamped.size(), 2u);
  EXPECT_EQ(unclamped[0].segment_count(), 3u);
}

TEST_F(TextShaperTest, StyleRunsMatchOnLookAlone) {
  const line::LineStyleRun black{kBlack, 1, std::nullopt, std::nullopt, std::nullopt};
  const style::UnderlineStyle underline{px(1), std::nullopt, false};
  LineRun plain = run(1);
  EXPECT_TRUE(plain.is_line_style_run_matched(black));
  LineRun other_font = run(1, kBlack, font::FontId{3});
  other_font.font_size = px(40);
  EXPECT_TRUE(other_font.is_line_style_run_matched(black));

  LineRun underlined = run(1);
  underlined.underline = underline;
  EXPECT_FALSE(underlined.is_line_style_run_matched(black));
  line::LineStyleRun wavy = black;
  wavy.underline = underline;
  wavy.underline->wavy = true;
  EXPECT_FALSE(underlined.is_line_style_run_matched(wavy));
  LineRun highlighted = run(1);
  highlighted.background_color = kRed;
  EXPECT_FALSE(highlighted.is_line_style_run_matched(black));
  EXPECT_FALSE(run(1, kRed).is_line_style_run_matched(black));
}

TEST_F(TextShaperTest, LogsItsStepsAtDebugLevel) {
  xlog::testing::LogCapture capture;
  const LineRun runs[] = {run(3)};
  shape("abc", runs, 100);
  std::vector<std::string> by_target;
  for (const auto& record : capture.records()) by_target.push_back(record.target + ": " + record.message);
  EXPECT_THAT(by_target, Contains(HasSubstr("zuda::line::line_box_state_cache: compute line box state, "
                                            "text_bytes=3, font_runs=[FontRange {")));
  // The text itself is never logged above trace.
  EXPECT_THAT(by_target, Not(Contains(HasSubstr("abc"))));
  EXPECT_THAT(by_target, Contains(HasSubstr("zuda::line::line_box_state: wrap_width=")));
  // Nothing is logged per character or glyph.
  EXPECT_THAT(by_target, Not(Contains(HasSubstr("segment_glyph.char="))));
  EXPECT_THAT(by_target, Contains(HasSubstr("zuda::text_system::text_shaper: line_style_runs=[LineStyleRun {")));
}

}  // namespace
}  // namespace zuda::text_system
