#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/pixels.h"
#include "headless/rich_text/markdown.h"
#include "headless/rich_text/rich_text_layout.h"
#include "support.h"
#include "xlog/testing/log_capture.h"
#include "zuda/element/span_layout_state.h"
#include "zuda/testing/fake_text_system.h"
#include "zuda/text_system/line_run.h"
#include "zuda/text_system/text_shaper.h"

namespace headless::rich_text::tests {
namespace {

using geometry::Pixels;
using geometry::Point;
using geometry::px;
using zuda::element::SpanLayout;
using zuda::element::SpanLink;

// Characters are 10 px wide and lines 20 px tall; spans are stacked from
// y = 100 with 10 px between them.
constexpr float kCharWidth = 10;
constexpr float kLineHeight = 20;
constexpr float kTop = 100;
constexpr float kGap = 10;

// A span layout of `text` whose top-left corner is at (0, top).
SpanLayout fake_span_layout(std::string_view text, float top) {
  SpanLayout layout;
  zuda::text_system::TextShaper shaper(std::make_shared<zuda::testing::FakeTextSystem>());
  zuda::text_system::LineRun run;
  run.len = text.size();
  run.font_size = px(2 * kCharWidth);
  run.line_height = px(kLineHeight);
  const std::vector<zuda::text_system::LineRun> runs{run};
  auto state = layout.state()->borrow_mut();
  state->line_boxes = shaper.shape(text, runs, std::nullopt, px(kLineHeight), std::nullopt, std::nullopt, std::nullopt);
  state->line_height = px(kLineHeight);
  float height = 0;
  for (const auto& line_box : state->line_boxes) height += line_box.size().height.value;
  state->bounds = geometry::Bounds<Pixels>{{px(0), px(top)}, {px(400), px(height)}};
  return layout;
}

struct LaidOut {
  std::string markdown;
  std::vector<std::string> span_texts;
  RichTextLayout layout;

  // The middle of character `column` of line `row` of span `span`.
  Point<Pixels> point(std::size_t span, std::size_t column, std::size_t row = 0) const {
    const auto bounds = *layout.rich_text_span_layouts()[span].span_layout.bounds();
    return {px((static_cast<float>(column) + 0.5f) * kCharWidth),
            bounds.origin.y + px((static_cast<float>(row) + 0.5f) * kLineHeight)};
  }
  std::size_t span_start(std::size_t span) const {
    return layout.rich_text_span_layouts()[span].rich_text_range.start.rich_text_utf8_ix;
  }
};

// The layout a rich text would make of `markdown`: one span per block of
// text (a code block's span holds its code), links noted as they come.
LaidOut lay_out(std::string_view markdown) {
  const auto markups = rich_text_markups_from_markdown(markdown);
  LaidOut out{std::string(markdown), {}, {}};
  std::vector<RichTextSpanLayout> spans;
  std::vector<SpanLink> links;
  std::string text;
  std::optional<RichTextRange> pending;
  float top = kTop;
  const auto add_span = [&](std::string span_text, RichTextRange range) {
    SpanLayout layout = fake_span_layout(span_text, top);
    top = (*layout.bounds()).origin.y.value + (*layout.bounds()).size.height.value + kGap;
    spans.emplace_back(layout, range);
    out.span_texts.push_back(std::move(span_text));
  };
  const auto flush = [&] {
    if (!text.empty() && pending) add_span(text, *pending);
    text.clear();
    pending.reset();
  };
  const auto add_text = [&](std::string_view piece, RichTextRange range) {
    if (!pending) pending = range;
    pending->end = range.end;
    text += piece;
  };
  const auto source = [&](const RichTextRange& range) {
    return markdown.substr(range.start.tag_text_utf8_ix, range.end.tag_text_utf8_ix - range.start.tag_text_utf8_ix);
  };
  for (const RichTextMarkup& markup : markups) {
    if (const auto* run = markup.get_if<RichTextMarkup::Text>()) {
      add_text(source(run->rich_text_range), run->rich_text_range);
    } else if (const auto* soft_break = markup.get_if<RichTextMarkup::SoftBreak>()) {
      const RichTextIx at = soft_break->rich_text_ix;
      add_text("\n", {at, {at.tag_text_utf8_ix + 1, at.rich_text_utf8_ix + 1}});
    } else if (const auto* span = markup.get_if<RichTextSpan>()) {
      if (const auto* code = span->get_if<RichTextSpan::Code>()) add_text(source(code->rich_text_range), code->rich_text_range);
      if (const auto* link = span->get_if<LinkTag>()) links.push_back({link->url, link->utf8_range});
    } else if (markup.get_if<RichTextTag>() || markup.get_if<RichTextTagEnd>()) {
      flush();
      const auto* tag = markup.get_if<RichTextTag>();
      if (const auto* code = tag ? tag->get_if<CodeBlockTag>() : nullptr) {
        add_span(code->code_text(markdown), code->text_rich_text_range());
      }
    }
  }
  flush();
  const auto shared = [](auto list) { return std::make_shared<const decltype(list)>(std::move(list)); };
  out.layout = RichTextLayout(shared(tag_text_rich_text_ranges(markups)), shared(text_rich_text_ranges(markups)),
                              shared(std::move(spans)), shared(std::move(links)));
  return out;
}

TEST(RichTextLayout, RichOffsetsToTheSourceOnEitherSideOfABoundary) {
  // "**ab** c": the strong start is empty at (0, 0), "ab" (2, 0)..(4, 2), the
  // strong end empty at (6, 2), " c" (6, 2)..(8, 4).
  const LaidOut doc = lay_out("**ab** c");
  struct Case {
    std::size_t x;
    RichTextRangeBound bound;
    std::size_t tag;
  };
  const Case cases[] = {
      {0, RichTextRangeBound::End, 0},   {0, RichTextRangeBound::Start, 2}, {1, RichTextRangeBound::End, 3},
      {2, RichTextRangeBound::End, 4},   {2, RichTextRangeBound::Start, 6}, {3, RichTextRangeBound::Start, 7},
      {4, RichTextRangeBound::End, 8},   {9, RichTextRangeBound::Start, 8}, {9, RichTextRangeBound::End, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(doc.layout.tag_text_utf8_ix_from_rich_text_utf8_ix(c.x, c.bound), c.tag)
        << c.x << " " << fmt::format("{}", c.bound);
  }
  // Copying the strong word's letters takes its markers on both sides.
  EXPECT_EQ(doc.layout.text_from_rich_text_utf8_range(doc.markdown, {0, 2}), "**ab**");
  EXPECT_EQ(doc.layout.text_from_rich_text_utf8_range(doc.markdown, {4, 0}), "**ab** c") << "either order";
}

TEST(RichTextLayout, SourceOffsetsToRichOffsets) {
  // "a\n\nb c": "a" (0, 0)..(1, 1), "b c" (3, 2)..(6, 5).
  const LaidOut doc = lay_out("a\n\nb c");
  struct Case {
    std::size_t tag;
    bool clamp;
    std::size_t rich;
  };
  const Case cases[] = {
      {0, false, 0}, {1, false, 1}, {2, false, 2} /* in the gap: the next run's start */, {2, true, 1},
      {4, false, 3}, {6, false, 5}, {60, false, 5}, {60, true, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(doc.layout.text_rich_text_utf8_ix_from_utf8_ix(c.tag, c.clamp), c.rich) << c.tag << " " << c.clamp;
  }
}

TEST(RichTextLayout, DisplayedCopies) {
  struct Case {
    std::string_view name;
    std::string_view markdown;
    xstd::Range range;
    std::string_view copied;
  };
  const Case cases[] = {
      {"two paragraphs join with nothing between them", "one\n\ntwo", {0, 8}, "onetwo"},
      {"a soft break gives its line break", "one\ntwo", {0, 7}, "one\ntwo"},
      {"markup does not show", "**one** [two](u)", {1, 6}, "ne tw"},
      {"a code block keeps its code", "a\n\n1. ```\n   x\n   y\n   ```\n\nb", {0, 10}, "ax\ny\nb"},
      {"inline code shows its content", "a `b` c", {0, 5}, "a b c"},
  };
  for (const Case& c : cases) {
    const LaidOut doc = lay_out(c.markdown);
    EXPECT_EQ(doc.layout.rich_text_from_rich_text_utf8_range(c.markdown, c.range), c.copied) << c.name;
  }
}

TEST(RichTextLayout, PointsCaretsAndLinks) {
  const LaidOut doc = lay_out("Hello [world](https://w.x)\n\nnext line\nsecond row");
  ASSERT_THAT(doc.span_texts, ::testing::ElementsAre("Hello world", "next line\nsecond row"));
  const RichTextLayout& layout = doc.layout;

  EXPECT_EQ(layout.rich_text_utf8_ix_from_position(doc.point(0, 1)), 1u);
  EXPECT_EQ(layout.rich_text_utf8_ix_from_position(doc.point(1, 2, 1)), doc.span_start(1) + 12);
  // Below every span: the last; in the gap between two: the upper one's end.
  EXPECT_EQ(layout.rich_text_utf8_ix_from_position({px(0), px(900)}), doc.span_start(1) + 20);
  EXPECT_EQ(layout.rich_text_utf8_ix_from_position({px(0), px(kTop + kLineHeight + kGap / 2)}), 11u);
  EXPECT_EQ(layout.rich_text_utf8_ix_from_position({px(0), px(0)}), 0u) << "above the first span";

  EXPECT_EQ(layout.span_link_from_position(doc.point(0, 7)), (SpanLink{"https://w.x", {7, 12}}));
  EXPECT_EQ(layout.span_link_from_position(doc.point(0, 2)), std::nullopt);
  EXPECT_EQ(layout.span_link_from_position(doc.point(1, 2)), std::nullopt);

  // The caret at an offset that ends one span and starts the next is drawn in the earlier one.
  EXPECT_EQ(layout.position_height_from_rich_text_utf8_ix(11)->position, (Point<Pixels>{px(110), px(kTop)}));
  EXPECT_EQ(layout.position_height_from_rich_text_utf8_ix(doc.span_start(1) + 10)->position,
            (Point<Pixels>{px(0), px(kTop + kLineHeight + kGap + kLineHeight)}));
  // Past every span: the last span.
  EXPECT_EQ(layout.position_height_from_rich_text_utf8_ix(500)->position,
            (Point<Pixels>{px(400), px(kTop + kLineHeight + kGap + 2 * kLineHeight)}));
}

TEST(RichTextLayout, WordsAndLines) {
  const std::string_view markdown = "one *two*\tthree\nfour\n\nlast";
  const LaidOut doc = lay_out(markdown);
  // Rich text: "one two\tthree\nfour" 0..18, "last" 19..23.
  struct Case {
    std::size_t x;
    xstd::Range word;
    xstd::Range line;
  };
  const Case cases[] = {
      {1, {0, 3}, {0, 13}},
      // A tab does not part words.
      {5, {4, 13}, {0, 13}},
      {15, {14, 18}, {14, 18}},
      // The word at the very end ends with the last run.
      {21, {19, 23}, {19, 23}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(doc.layout.word_range_from_rich_text_utf8_ix(markdown, c.x), c.word) << c.x;
    EXPECT_EQ(doc.layout.line_range_from_rich_text_utf8_ix(markdown, c.x), c.line) << c.x;
  }
}

TEST(RichTextLayout, AnEmptyLayoutAnswersZeroAndNothing) {
  const RichTextLayout layout;
  EXPECT_EQ(layout.rich_text_utf8_ix_from_position({px(10), px(10)}), 0u);
  EXPECT_EQ(layout.position_height_from_rich_text_utf8_ix(3), std::nullopt);
  EXPECT_EQ(layout.span_link_from_position({px(10), px(10)}), std::nullopt);
  EXPECT_EQ(layout.tag_text_utf8_ix_from_rich_text_utf8_ix(4, RichTextRangeBound::End), 0u);
  EXPECT_EQ(layout.text_from_rich_text_utf8_range("abc", {0, 2}), "");
  EXPECT_EQ(layout.rich_text_from_rich_text_utf8_range("abc", {0, 2}), "");
  EXPECT_EQ(layout.word_range_from_rich_text_utf8_ix("a b", 0), (xstd::Range{0, 0}));
}

// Text inside embedded HTML stands at (0, 0) in the markups: the queries
// about what follows it answer as if it were not there.
TEST(RichTextLayout, HtmlTextBetweenParagraphsChangesNoAnswer) {
  const LaidOut plain = lay_out("Hello [world](https://w.x)\n\nnext *line*\n");
  const LaidOut with_html = lay_out("Hello [world](https://w.x)\n\n<div>\n<span>x</span>\n</div>\n\nnext *line*\n");
  ASSERT_EQ(plain.span_texts, with_html.span_texts);
  for (std::size_t span = 0; span < plain.span_texts.size(); ++span) {
    for (std::size_t column = 0; column <= plain.span_texts[span].size(); ++column) {
      SCOPED_TRACE(fmt::format("span {}, column {}", span, column));
      const auto plain_x = plain.layout.rich_text_utf8_ix_from_position(plain.point(span, column));
      const auto html_x = with_html.layout.rich_text_utf8_ix_from_position(with_html.point(span, column));
      EXPECT_EQ(plain_x - plain.span_start(span), html_x - with_html.span_start(span));
      EXPECT_EQ(plain.layout.span_link_from_position(plain.point(span, column)),
                with_html.layout.span_link_from_position(with_html.point(span, column)));
      EXPECT_EQ(plain.layout.position_height_from_rich_text_utf8_ix(plain_x),
                with_html.layout.position_height_from_rich_text_utf8_ix(html_x));
      EXPECT_EQ(plain.layout.text_from_rich_text_utf8_range(plain.markdown, {plain.span_start(span), plain_x}),
                with_html.layout.text_from_rich_text_utf8_range(with_html.markdown,
                                                                {with_html.span_start(span), html_x}));
      EXPECT_EQ(plain.layout.rich_text_from_rich_text_utf8_range(plain.markdown, {plain.span_start(span), plain_x}),
                with_html.layout.rich_text_from_rich_text_utf8_range(with_html.markdown,
                                                                     {with_html.span_start(span), html_x}));
    }
  }
}

TEST(RichTextLayout, QueriesLogWhatDecided) {
  xlog::testing::LogCapture capture;
  const LaidOut doc = lay_out("a\n\nb");
  doc.layout.rich_text_utf8_ix_from_position({px(0), px(900)});
  doc.layout.word_range_from_rich_text_utf8_ix(doc.markdown, 0);
  EXPECT_THAT(capture.messages(), ::testing::IsSupersetOf({"last span, rich_text_utf8_ix=3", "word_range=0..1"}));
}

}  // namespace
}  // namespace headless::rich_text::tests
