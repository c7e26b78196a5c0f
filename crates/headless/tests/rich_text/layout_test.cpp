/*
 * Lays out small markdown documents and checks the answers the layout gives about them: source
 * offset to rich offset and back, the copy of a selection as source or as shown, the offset under
 * a point, the caret's place, links, words and lines. A rich offset counts UTF-8 bytes of the
 * converted text, a source offset counts bytes of the markdown. The layout is queried with the
 * same markdown it was built from, because copies and word ranges take that text as an argument.
 * Most tests go through the support helper; the empty one and the long reply construct the layout
 * directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/core.h>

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

namespace headless::rich_text::tests {
namespace {

using geometry::Pixels;
using geometry::Point;
using geometry::px;
using zuda::element::SpanLink;

using LaidOut = headless::testing::LaidOutRichText;
// Taken from the helper so that the points expected below are computed from the same geometry the
// documents are laid out with.
constexpr float kLineHeight = LaidOut::kLineHeight;
constexpr float kTop = LaidOut::kTop;
constexpr float kGap = LaidOut::kGap;

LaidOut lay_out(std::string_view markdown) { return headless::testing::lay_out_rich_text(markdown); }

// One rich offset can match several source offsets where markup has no rich bytes. `End` picks the
// earliest, as the end of what came before, and `Start` the latest, as the start of what follows:
// rich 2 is source 4 after "ab" but source 6 before " c", with the closing "**" between them.
TEST(RichTextLayout, RichOffsetsToTheSourceOnEitherSideOfABoundary) {
  // "**ab** c": the strong start is empty at (0, 0), "ab" (2, 0)..(4, 2), the
  // strong end empty at (6, 2), " c" (6, 2)..(8, 4).
  const LaidOut doc = lay_out("**ab** c");
  struct Case {
    std::size_t x;
    RichTextRangeBound bound;
    std::size_t tag;
  };
  // Inside a run the bound makes no difference to the arithmetic: rich 3 lies one byte into " c",
  // which starts at (6, 2), so it gives 6 + 1 = 7. Offset 9 is past the rich end of 4 and gives
  // the source end, 8, for both bounds.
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
  // A reversed pair, as a selection dragged backwards gives, must copy the same text as {0, 4}.
  EXPECT_EQ(doc.layout.text_from_rich_text_utf8_range(doc.markdown, {4, 0}), "**ab** c") << "either order";
}

// Source bytes between two runs have no rich offset of their own, so the flag decides which
// neighbour answers. Source 2 lies between "a" and "b c": without the clamp it moves forward to
// rich 2, with it back to rich 1, the end of "a". Inside a run the distance carries over: source 4
// is one byte past (3, 2), so rich 3. Offsets past the text give its end, 5, either way.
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

// The shown copy drops markup and puts in the separators a reader sees, whatever the source has
// between blocks. A separator appears only when text on both sides of it is selected: in
// "one\n\ntwo" the rich bytes are "one" 0..3, one for the paragraph's end, then "two" 4..7, so {0,
// 4} copies "one" with no line break after it.
TEST(RichTextLayout, DisplayedCopies) {
  struct Case {
    std::string_view name;
    std::string_view markdown;
    xstd::Range range;
    std::string_view copied;
  };
  // Several ranges run past the rich end on purpose and must copy just what is there; the table's
  // text ends well before 12. Separators do not match rich bytes one for one either: a nested
  // item's text starts at the very offset where its parent's text ends, yet "b" and "c" still copy
  // as two lines.
  const Case cases[] = {
      {"two paragraphs are two lines", "one\n\ntwo", {0, 8}, "one\ntwo"},
      {"a hard break gives its line break", "one  \ntwo\\\nthree", {0, 13}, "one\ntwo\nthree"},
      {"items and a heading are lines", "# H\n\n- a\n- b\n  - c", {0, 12}, "H\na\nb\nc"},
      {"a selection from inside a block to the next starts no line before it", "one\n\ntwo", {1, 6}, "ne\ntw"},
      {"a selection ending where a block starts ends without a separator", "one\n\ntwo", {0, 4}, "one"},
      {"cells are parted by tabs, rows by lines", "| a | b |\n|---|---|\n| 1 | 2 |", {0, 12}, "a\tb\n1\t2"},
      {"a soft break gives its line break", "one\ntwo", {0, 7}, "one\ntwo"},
      {"markup does not show", "**one** [two](u)", {1, 6}, "ne tw"},
      {"a code block keeps its code, one line apart from its neighbours", "a\n\n1. ```\n   x\n   y\n   ```\n\nb",
       {0, 10}, "a\nx\ny\nb"},
      {"inline code shows its content", "a `b` c", {0, 5}, "a b c"},
  };
  for (const Case& c : cases) {
    const LaidOut doc = lay_out(c.markdown);
    EXPECT_EQ(doc.layout.rich_text_from_rich_text_utf8_range(c.markdown, c.range), c.copied) << c.name;
  }
}

TEST(RichTextLayout, PointsCaretsAndLinks) {
  const LaidOut doc = lay_out("Hello [world](https://w.x)\n\nnext line\nsecond row");
  // The offsets and points below rest on this split: one span per paragraph, with the soft break
  // kept inside the second, which therefore has two rows.
  ASSERT_THAT(doc.span_texts, ::testing::ElementsAre("Hello world", "next line\nsecond row"));
  const RichTextLayout& layout = doc.layout;

  EXPECT_EQ(layout.rich_text_utf8_ix_from_position(doc.point(0, 1)), 1u);
  // The third argument picks the row. "next line" and its line break take 10 bytes, so column 2 of
  // the second row is 12 bytes into the span.
  EXPECT_EQ(layout.rich_text_utf8_ix_from_position(doc.point(1, 2, 1)), doc.span_start(1) + 12);
  // Below every span: the last; in the gap between two: the upper one's end.
  EXPECT_EQ(layout.rich_text_utf8_ix_from_position({px(0), px(900)}), doc.span_start(1) + 20);
  // Half the gap below the first span's only row is inside no span. The answer is 11, the end of
  // "Hello world", not 12, where the next span starts.
  EXPECT_EQ(layout.rich_text_utf8_ix_from_position({px(0), px(kTop + kLineHeight + kGap / 2)}), 11u);
  EXPECT_EQ(layout.rich_text_utf8_ix_from_position({px(0), px(0)}), 0u) << "above the first span";

  // The link's range is in source bytes, not rich ones: "[" sits at source 6, so "world" is 7..12,
  // though its rich range is 6..11.
  EXPECT_EQ(layout.span_link_from_position(doc.point(0, 7)), (SpanLink{"https://w.x", {7, 12}}));
  EXPECT_EQ(layout.span_link_from_position(doc.point(0, 2)), std::nullopt);
  EXPECT_EQ(layout.span_link_from_position(doc.point(1, 2)), std::nullopt);

  // The caret at an offset that ends one span and starts the next is drawn in the earlier one.
  EXPECT_EQ(layout.position_height_from_rich_text_utf8_ix(11)->position, (Point<Pixels>{px(110), px(kTop)}));
  // Ten bytes in is just after the line break, so the caret stands at the left edge of the second
  // row and not at the end of the first.
  EXPECT_EQ(layout.position_height_from_rich_text_utf8_ix(doc.span_start(1) + 10)->position,
            (Point<Pixels>{px(0), px(kTop + kLineHeight + kGap + kLineHeight)}));
  // Past every span: the last span.
  EXPECT_EQ(layout.position_height_from_rich_text_utf8_ix(500)->position,
            (Point<Pixels>{px(400), px(kTop + kLineHeight + kGap + 2 * kLineHeight)}));
}

// A word or a line is found in the rich text, so markup does not break it up: "two" starts at rich
// 4 although its source starts at 5, after the asterisk. A line ends at a soft break as well as at
// a paragraph's end, which is why offset 15 gives 14..18, "four" alone.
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

// A layout that has not been given any ranges or spans must still be safe to ask. Offsets come
// back as 0, optional answers as nothing and copies as empty strings, even though the text passed
// in has bytes in the range asked for.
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
  // The loops index both documents with one span number and one column, so the spans must match
  // before anything else is compared.
  ASSERT_EQ(plain.span_texts, with_html.span_texts);
  for (std::size_t span = 0; span < plain.span_texts.size(); ++span) {
    // The upper limit is inclusive so that the caret position after the last character is tried
    // too.
    for (std::size_t column = 0; column <= plain.span_texts[span].size(); ++column) {
      SCOPED_TRACE(fmt::format("span {}, column {}", span, column));
      const auto plain_x = plain.layout.rich_text_utf8_ix_from_position(plain.point(span, column));
      const auto html_x = with_html.layout.rich_text_utf8_ix_from_position(with_html.point(span, column));
      // Offsets are compared as distances from their own span's start, because embedded HTML can
      // take a rich byte and shift what follows it. Caret positions, links and copies are compared
      // directly.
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
  // Has to exist before the queries run, since their log messages are what is checked; the
  // returned offsets are ignored.
  xlog::testing::LogCapture capture;
  const LaidOut doc = lay_out("a\n\nb");
  doc.layout.rich_text_utf8_ix_from_position({px(0), px(900)});
  doc.layout.word_range_from_rich_text_utf8_ix(doc.markdown, 0);
  // A superset match leaves room for other messages from the conversion and the layout. The 3 is
  // the end of "b", which is rich 2..3 after "a" and the paragraph's byte.
  EXPECT_THAT(capture.messages(), ::testing::IsSupersetOf({"last span, rich_text_utf8_ix=3", "word_range=0..1"}));
}

// A reply with each case a reader must not lose: every markup keeps the
// offsets the conversion gives (a formula and a task box add none), a
// selection of a block copies its source, and copied as shown it reads as
// the block shows.
TEST(RichTextLayout, EveryCaseOfAReplyKeepsItsOffsetsAndItsCopies) {
  const std::string_view reply =
      "Two spaces  \nand a backslash\\\nend.\n\n"
      "Refs &amp; &lt;b&gt; &#x1F600; and \\&amp;.\n\n"
      "Inline $x^2$ and\n\n$$\ny\n$$\n\n"
      "---\n\n"
      "    indented\n\n"
      "9. nine\n10. ten\n\n"
      "- [ ] open\n- [x] done\n\n"
      "![a chart](https://e.x/c.png)\n";
  const std::vector<RichTextMarkup> markups = rich_text_markups_from_markdown(reply);
  std::vector<std::string> forms;
  // Only the markups with unusual offsets are kept. Both hard breaks add one rich byte but differ
  // in source: the first covers two spaces and a newline, so the second stands at source 13 + 15 =
  // 28 and rich 11 + 15 = 26. The formulas start and end at one rich offset, 81 and 86.
  for (const RichTextMarkup& markup : markups) {
    if (markup.get_if<RichTextMarkup::HardBreak>() || markup.get_if<RichTextMarkup::Math>() ||
        markup.get_if<RichTextMarkup::Rule>() || markup.get_if<RichTextMarkup::TaskListMarker>()) {
      forms.push_back(fmt::format("{}", markup));
    }
  }
  EXPECT_THAT(forms, ::testing::ElementsAre("HardBreak((10, 10))", "HardBreak((28, 26))",
                                            "Math { rich_text_range: (87, 81)..(92, 81), display: false }",
                                            "Math { rich_text_range: (98, 86)..(105, 86), display: true }",
                                            "Rule((107, 87)..(110, 87))", "TaskListMarker(false)",
                                            "TaskListMarker(true)"));

  // Built from the two range lists alone, with no span layouts and no links, since converting
  // offsets and copying text need no geometry.
  const RichTextLayout layout(
      RichTextRangeList(tag_text_rich_text_ranges(markups)), RichTextRangeList(text_rich_text_ranges(markups)),
      std::make_shared<const std::vector<RichTextSpanLayout>>(),
      std::make_shared<const std::vector<zuda::element::SpanLink>>());
  const struct {
    std::string_view name;
    std::string_view source;  // the block's source, which a selection of it copies
    std::string_view shown;
  } blocks[] = {
      {"hard breaks are line breaks", "Two spaces  \nand a backslash\\\nend.", "Two spaces\nand a backslash\nend."},
      {"references copy their source", "Refs &amp; &lt;b&gt; &#x1F600; and \\&amp;.",
       "Refs &amp; &lt;b&gt; &#x1F600; and &amp;."},
      {"a formula has no rich bytes to copy", "Inline $x^2$ and", "Inline  and"},
      {"an indented block", "indented", "indented"},
      {"a list of two-digit numbers", "9. nine\n10. ten", "nine\nten"},
      {"task boxes add no rich bytes", "- [ ] open\n- [x] done", "open\ndone"},
  };
  for (const auto& block : blocks) {
    const std::size_t start = reply.find(block.source);
    // Stops the test before `npos` is used to compute the end.
    ASSERT_NE(start, std::string_view::npos) << block.name;
    const std::size_t end = start + block.source.size();
    // The start is not clamped, so one that falls on a marker such as "9. " moves forward to the
    // item's first letter. The end is clamped, so it stays with the text before it. Copying that
    // rich range as source must then bring the leading marker back.
    const xstd::Range range{layout.text_rich_text_utf8_ix_from_utf8_ix(start, false),
                            layout.text_rich_text_utf8_ix_from_utf8_ix(end, true)};
    EXPECT_EQ(layout.text_from_rich_text_utf8_range(reply, range), block.source) << block.name;
    EXPECT_EQ(layout.rich_text_from_rich_text_utf8_range(reply, range), block.shown) << block.name;
  }
}

}  // namespace
}  // namespace headless::rich_text::tests
