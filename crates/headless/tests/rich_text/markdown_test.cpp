/*
 * Converts markdown strings into the flat list of markups and compares their printed forms, the
 * code taken from code blocks and the fields of links and images. Starts, runs and ends follow
 * each other in document order, and an index prints as (source offset, rich offset), both in UTF-8
 * bytes. Source offsets cover the markup too, while rich offsets advance only for shown text and
 * for the breaks and block ends that count a byte. A wrong count in one markup therefore shifts
 * the rich offsets of those after it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "headless/rich_text/markdown.h"
#include "support.h"

namespace headless::rich_text::tests {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// One row of the conversion table; `markups` holds the printed form of every markup expected, in
// order.
struct Conversion {
  std::string_view name;
  std::string_view markdown;
  std::vector<std::string> markups;
};

// The whole list is compared, so a row fails on an extra, missing or reordered markup as well as
// on a wrong offset.
TEST(MarkdownToMarkups, Table) {
  // Reading the first offsets: in "a  \nb" the hard break covers source 1..4 but one rich byte, so
  // "b" is (4, 2). The paragraph's end then takes a byte, so "c" starts at rich 4. In the nested
  // list, "b" starts at rich 1, right where "a" ends, and the three ends after it share one byte,
  // so the next item starts at 3. A two-byte letter counts as two: "é" is (2, 0)..(4, 2).
  const Conversion cases[] = {
      {"empty", "", {}},
      {"a hard break counts one byte, as does the paragraph end",
       "a  \nb\n\nc",
       {"Tag(Paragraph((0, 0)))", "Text { rich_text_range: (0, 0)..(1, 1) }", "HardBreak((1, 1))",
        "Text { rich_text_range: (4, 2)..(5, 3) }", "TagEnd(Paragraph((5, 3)))", "Tag(Paragraph((7, 4)))",
        "Text { rich_text_range: (7, 4)..(8, 5) }", "TagEnd(Paragraph((8, 5)))"}},
      {"a bare URL between two words",
       "see https://a.b/c now",
       {"Tag(Paragraph((0, 0)))", "Text { rich_text_range: (0, 0)..(4, 4) }",
        R"(Span(Link(LinkTag { element_id: Integer(4), url: "https://a.b/c", title: None, utf8_range: 4..17, rich_text_ix: (4, 4) })))",
        "Text { rich_text_range: (4, 4)..(17, 17) }", "SpanEnd(Link((17, 17)))",
        "Text { rich_text_range: (17, 17)..(21, 21) }", "TagEnd(Paragraph((21, 21)))"}},
      {"a bare e-mail address stays without a scheme",
       "mail a@b.cd now",
       {"Tag(Paragraph((0, 0)))", "Text { rich_text_range: (0, 0)..(5, 5) }",
        R"(Span(Link(LinkTag { element_id: Integer(5), url: "a@b.cd", title: None, utf8_range: 5..11, rich_text_ix: (5, 5) })))",
        "Text { rich_text_range: (5, 5)..(11, 11) }", "SpanEnd(Link((11, 11)))",
        "Text { rich_text_range: (11, 11)..(15, 15) }", "TagEnd(Paragraph((15, 15)))"}},
      {"the apostrophe is a run of one byte",
       "don't",
       {"Tag(Paragraph((0, 0)))", "Text { rich_text_range: (0, 0)..(3, 3) }",
        "Text { rich_text_range: (3, 3)..(4, 4) }", "Text { rich_text_range: (4, 4)..(5, 5) }",
        "TagEnd(Paragraph((5, 5)))"}},
      {"a link whose text is inline code takes the code's inner range",
       "[`x`](https://u.v)",
       {"Tag(Paragraph((0, 0)))",
        R"(Span(Link(LinkTag { element_id: Integer(0), url: "https://u.v", title: None, utf8_range: 2..3, rich_text_ix: (0, 0) })))",
        "Span(Code { rich_text_range: (2, 0)..(3, 1) })", "SpanEnd(Link((18, 1)))", "TagEnd(Paragraph((18, 1)))"}},
      {"an image keeps its plain first piece as alt text; the emphasised one shows",
       "![a *b*](i.png)",
       {"Tag(Paragraph((0, 0)))",
        R"(Tag(Image(ImageTag { url: "i.png", title: None, alt_text: Some("a "), rich_text_ix: (0, 0), style: StyleRefinement { .. }, image_style: ImageStyle { grayscale: false, object_fit: Contain, .. }, class: None })))",
        "Span(Emphasis((4, 0)))", "Text { rich_text_range: (5, 0)..(6, 1) }", "SpanEnd(Emphasis((7, 1)))",
        "TagEnd(Image((15, 1)))", "TagEnd(Paragraph((15, 1)))"}},
      {"list ends share their byte",
       "- a\n  - b\n- c",
       {"Tag(List(ListTag { list_level: 0, start_ix: None, rich_text_ix: (0, 0) }))", "Tag(ListItem((0, 0)))",
        "Text { rich_text_range: (2, 0)..(3, 1) }",
        "Tag(List(ListTag { list_level: 1, start_ix: None, rich_text_ix: (6, 1) }))", "Tag(ListItem((6, 1)))",
        "Text { rich_text_range: (8, 1)..(9, 2) }", "TagEnd(ListItem((9, 2)))", "TagEnd(List((9, 2)))",
        "TagEnd(ListItem((9, 2)))", "Tag(ListItem((10, 3)))", "Text { rich_text_range: (12, 3)..(13, 4) }",
        "TagEnd(ListItem((13, 4)))", "TagEnd(List((13, 4)))"}},
      {"an ordered list keeps its first number", "3. a",
       {"Tag(List(ListTag { list_level: 0, start_ix: Some(3), rich_text_ix: (0, 0) }))", "Tag(ListItem((0, 0)))",
        "Text { rich_text_range: (3, 0)..(4, 1) }", "TagEnd(ListItem((4, 1)))", "TagEnd(List((4, 1)))"}},
      {"a formula adds no rich bytes", "$x$ $$y$$",
       {"Tag(Paragraph((0, 0)))", "Math { rich_text_range: (0, 0)..(3, 0), display: false }",
        "Text { rich_text_range: (3, 0)..(4, 1) }", "Math { rich_text_range: (4, 1)..(9, 1), display: true }",
        "TagEnd(Paragraph((9, 1)))"}},
      {"a two-word info string is kept whole",
       "```rust ignore\n```\n",
       {R"(Tag(CodeBlock(CodeBlockTag { syntax_name: Some("rust ignore"), rich_text_ix: (0, 0), text_rich_text_range: (0, 0)..(0, 0), pieces: [], span_layout: SpanLayout { bounds: None, line_box_count: 0 } })))",
        "TagEnd(CodeBlock((18, 0)))"}},
      {"a block at the text's end without a line ending ends after its last character",
       "# é",
       {"Tag(Heading { heading_level: H1, rich_text_ix: (0, 0) })", "Text { rich_text_range: (2, 0)..(4, 2) }",
        "TagEnd(Heading((4, 2)))"}},
      {"rules, breaks, quotes, tasks and footnotes",
       "> a\n> b\n\n***\n\n- [x] t[^n]",
       {"Tag(Blockquote((0, 0)))", "Tag(Paragraph((2, 0)))", "Text { rich_text_range: (2, 0)..(3, 1) }",
        "SoftBreak((3, 1))", "Text { rich_text_range: (6, 2)..(7, 3) }", "TagEnd(Paragraph((7, 3)))",
        "TagEnd(Blockquote)", "Rule((9, 4)..(12, 4))",
        "Tag(List(ListTag { list_level: 0, start_ix: None, rich_text_ix: (14, 5) }))", "Tag(ListItem((14, 5)))",
        "TaskListMarker(true)", "Text { rich_text_range: (20, 5)..(21, 6) }", "FootnoteReference",
        "TagEnd(ListItem((25, 6)))", "TagEnd(List((25, 6)))"}},
      {"an autolink is one link",
       "<https://a.b>",
       {"Tag(Paragraph((0, 0)))",
        R"(Span(Link(LinkTag { element_id: Integer(0), url: "https://a.b", title: None, utf8_range: 1..12, rich_text_ix: (0, 0) })))",
        "Text { rich_text_range: (1, 0)..(12, 11) }", "SpanEnd(Link((13, 11)))", "TagEnd(Paragraph((13, 11)))"}},
  };
  for (const Conversion& c : cases) {
    EXPECT_THAT(converted(c.markdown), ElementsAreArray(c.markups)) << c.name;
  }
}

// `row_count` leaves out the head row and does not depend on how many cells a row has: three
// one-cell rows under four columns count as 3. The alignments come from the delimiter row, with
// `None` for a plain dash.
TEST(MarkdownToMarkups, TablesCountTheirBodyRows) {
  struct Case {
    std::string_view markdown;
    std::string_view table;
  };
  const Case cases[] = {
      {"| a |\n| - |\n", "Tag(Table(TableTag { column_alignments: [None], row_count: 1, rich_text_ix: (0, 0) }))"},
      {"| a | b | c | d |\n| - | :- | :-: | -: |\n| 1 |\n| 2 |\n| 3 |\n",
       "Tag(Table(TableTag { column_alignments: [None, Left, Center, Right], row_count: 3, rich_text_ix: (0, 0) }))"},
  };
  // The table's start is the first markup because each text begins with the table.
  for (const Case& c : cases) EXPECT_EQ(converted(c.markdown).front(), c.table) << c.markdown;

  // Head cells and the first row's cells are in row 0; a second head of a
  // new table counts from 0 again. Each cell's end takes a byte.
  const auto lines = converted("| a | b |\n| - | - |\n| 1 | 2 |\n| 3 | 4 |\n\n| c |\n| - |\n");
  // With one byte per cell end, "a" is rich 0..1, "b" starts at 2 and the first body row at 4.
  // Rows and tables add nothing of their own: the second table's head starts at 12, straight after
  // the byte of the last cell.
  std::vector<std::string> parts;
  for (const std::string& line : lines) {
    // Keeps the starts of heads, rows and cells. The second condition drops the start of the table
    // itself, and ends do not match because they print as "TagEnd(".
    if (line.starts_with("Tag(Table") && !line.starts_with("Tag(Table(")) parts.push_back(line);
  }
  EXPECT_THAT(parts,
              ElementsAre("Tag(TableHead(TableHeadTag { rich_text_ix: (0, 0), head_ix: 0 }))",
                          "Tag(TableCell(TableCellTag { rich_text_ix: (2, 0), row_ix: 0, column_ix: 0 }))",
                          "Tag(TableCell(TableCellTag { rich_text_ix: (6, 2), row_ix: 0, column_ix: 1 }))",
                          "Tag(TableRow(TableRowTag { rich_text_ix: (20, 4), row_ix: 0 }))",
                          "Tag(TableCell(TableCellTag { rich_text_ix: (22, 4), row_ix: 0, column_ix: 0 }))",
                          "Tag(TableCell(TableCellTag { rich_text_ix: (26, 6), row_ix: 0, column_ix: 1 }))",
                          "Tag(TableRow(TableRowTag { rich_text_ix: (30, 8), row_ix: 1 }))",
                          "Tag(TableCell(TableCellTag { rich_text_ix: (32, 8), row_ix: 1, column_ix: 0 }))",
                          "Tag(TableCell(TableCellTag { rich_text_ix: (36, 10), row_ix: 1, column_ix: 1 }))",
                          "Tag(TableHead(TableHeadTag { rich_text_ix: (41, 12), head_ix: 0 }))",
                          "Tag(TableCell(TableCellTag { rich_text_ix: (43, 12), row_ix: 0, column_ix: 0 }))"));
}

// What each run shows is its source, so offsets and text agree after
// quotes, dashes, entities and escapes.
TEST(MarkdownToMarkups, RunsShowTheirSource) {
  // Quotes and dashes stay as typed and the entity is not decoded. The backslash of an escape
  // belongs to no run, which is why "x" and "*" are separate pieces.
  EXPECT_THAT(shown_pieces("&amp; \"q\" -- x\\*"),
              ElementsAre("&amp;", " ", "\"", "q", "\"", " ", "--", " x", "*"));
  EXPECT_THAT(shown_pieces("it's..."), ElementsAre("it", "'", "s", "..."));
  // Inline code shows its content, backticks inside it included.
  EXPECT_THAT(shown_pieces("``a`b`` and ` a `"), ElementsAre("a`b", " and ", "a"));
}

// A block inside a list item or a quote has container markup at the start of its lines, so its
// code is not one stretch of source. It is held as pieces that leave that markup out, and
// `code_text` joins them from the markdown it is given. The line ending before the closing fence
// is not part of the result. Indented code loses its four columns and keeps further indentation: "
// b" gives "  b".
TEST(MarkdownToMarkups, CodeBlocksShowTheirCodeWithoutContainerMarkup) {
  struct Case {
    std::string_view name;
    std::string_view markdown;
    std::string_view code;
  };
  const Case cases[] = {
      {"inside a list item", "1. a\n\n   ```sh\n   x\n   y\n   ```", "x\ny"},
      {"inside a block quote", "> ```\n> code\n> more\n> ```\n> after\n", "code\nmore"},
      {"an unterminated fence keeps its last character", "```\nab", "ab"},
      {"indented", "    a\n      b\n\nc\n", "a\n  b"},
      {"empty", "```\n```\n", ""},
  };
  for (const Case& c : cases) {
    const auto markups = rich_text_markups_from_markdown(c.markdown);
    // Points into `markups`, so it is valid only as long as that vector lives. The loop keeps the
    // last code block found; each text has one.
    const CodeBlockTag* code = nullptr;
    for (const RichTextMarkup& markup : markups) {
      if (const auto* tag = markup.get_if<RichTextTag>(); tag && tag->get_if<CodeBlockTag>()) {
        code = tag->get_if<CodeBlockTag>();
      }
    }
    ASSERT_NE(code, nullptr) << c.name;
    EXPECT_EQ(code->code_text(c.markdown), c.code) << c.name;
    // The pieces are consecutive in rich text.
    for (std::size_t i = 1; i < code->pieces().size(); ++i) {
      // In the source there can be a gap between two pieces, such as "> ", but in rich text each
      // starts where the one before ended. The loop starts at 1 so that an empty block, with no
      // pieces, is skipped.
      EXPECT_EQ(code->pieces()[i].start.rich_text_utf8_ix, code->pieces()[i - 1].end.rich_text_utf8_ix) << c.name;
    }
  }
}

TEST(MarkdownToMarkups, ALinkAnswersClicksOnAllOfItsText) {
  // Gives the source range of the first link in the text.
  const auto link_range = [](std::string_view markdown) {
    for (const RichTextMarkup& markup : rich_text_markups_from_markdown(markdown)) {
      if (const auto* span = markup.get_if<RichTextSpan>(); span && span->get_if<LinkTag>()) {
        return span->get_if<LinkTag>()->utf8_range;
      }
    }
    // Returned when no link was found; it equals none of the ranges expected below, so a missing
    // link fails the comparison.
    return xstd::Range{99, 99};
  };
  // The range goes from the first shown byte to the last, across markup in between: "bold" starts
  // at 3, after "[**", and "code" ends at 19, before its backtick. "don't" is three runs, yet its
  // link covers all of 1..6.
  EXPECT_EQ(link_range("[**bold** and `code`](u)"), (xstd::Range{3, 19}));
  EXPECT_EQ(link_range("[don't](u)"), (xstd::Range{1, 6}));
  // A link without text answers nothing, not the next text of the document.
  EXPECT_EQ(link_range("[](u)\n\nword"), (xstd::Range{0, 0}));
}

// Alt text is the opposite of a shown run: the entity is decoded and the apostrophe becomes a
// typographic one, because no offsets have to map back into it. The three pieces of "don't" are
// joined into one string.
TEST(MarkdownToMarkups, AnImageDescriptionIsItsAltTextAsItReads) {
  const auto markups = rich_text_markups_from_markdown("![don't &amp; x](b.png \"\")");
  // Index 0 is the start of the paragraph that holds the image.
  const auto* image = markups[1].get_if<RichTextTag>()->get_if<ImageTag>();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->alt_text, xstd::SharedString("don’t & x"));
  EXPECT_EQ(image->title, std::nullopt) << "an empty title is none";
}

}  // namespace
}  // namespace headless::rich_text::tests
