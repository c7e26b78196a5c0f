/*
 * Checks the markup records on their own: which stretch of text each stands for, the index lists
 * built from a sequence of them, the builders and the printed forms. Two lists are drawn from the
 * same markups. One holds shown text only, the other also has empty ranges for markers such as a
 * heading's start, so that a source offset at a marker can be found. Some records are made by hand
 * and others come from the markdown conversion.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "headless/rich_text/rich_text_markup.h"
#include "support.h"
#include "zuda/element/span_layout_state.h"

namespace headless::rich_text::tests {
namespace {

using ::testing::ElementsAre;

// Source offset first, rich offset second, in the order they are printed.
constexpr RichTextIx ix(std::size_t tag, std::size_t rich) { return {tag, rich}; }
constexpr RichTextRange range(RichTextIx start, RichTextIx end) { return {start, end}; }

// Markups fall into three groups. Text, inline code and rules give their own range; markers such
// as a heading's start or a strong end give an empty range at their index; links, breaks,
// paragraphs and list ends give nothing.
TEST(RichTextMarkup, TheStretchEachMarkupStandsFor) {
  CodeBlockTag code = rich_text_code_block_tag(xstd::SharedString("sh"), ix(0, 0), range(ix(0, 0), ix(0, 0)));
  // Once a piece is added, the block stands for that piece, (6, 0)..(8, 2), and no longer for the
  // empty range it was built with.
  code.add_piece_(range(ix(6, 0), ix(8, 2)));
  const LinkTag link{zuda::element::ElementId(std::size_t{3}), "u", std::nullopt, {4, 5}, ix(3, 1)};
  struct Case {
    RichTextMarkup markup;
    std::optional<RichTextRange> expected;
  };
  const Case cases[] = {
      {RichTextMarkup::Rule{range(ix(1, 2), ix(3, 2))}, range(ix(1, 2), ix(3, 2))},
      {RichTextMarkup::Text{range(ix(1, 2), ix(3, 4))}, range(ix(1, 2), ix(3, 4))},
      {RichTextTag(RichTextTag::Heading{HeadingLevel::H2, ix(5, 6)}), range(ix(5, 6), ix(5, 6))},
      {RichTextTag(RichTextTag::ListItem{ix(5, 6)}), range(ix(5, 6), ix(5, 6))},
      {RichTextTag(code), range(ix(6, 0), ix(8, 2))},
      {RichTextTagEnd(RichTextTagEnd::Heading{ix(7, 8)}), range(ix(7, 8), ix(7, 8))},
      {RichTextTagEnd(RichTextTagEnd::CodeBlock{ix(7, 8)}), range(ix(7, 8), ix(7, 8))},
      {RichTextTagEnd(RichTextTagEnd::ListItem{ix(7, 8)}), range(ix(7, 8), ix(7, 8))},
      {RichTextSpan(RichTextSpan::Code{range(ix(1, 0), ix(2, 1))}), range(ix(1, 0), ix(2, 1))},
      {RichTextSpan(RichTextSpan::Strong{ix(2, 2)}), range(ix(2, 2), ix(2, 2))},
      {RichTextSpanEnd(RichTextSpanEnd::Strikethrough{ix(2, 2)}), range(ix(2, 2), ix(2, 2))},
      {RichTextSpan(link), std::nullopt},
      {RichTextSpanEnd(RichTextSpanEnd::Link{ix(9, 9)}), std::nullopt},
      {RichTextMarkup::SoftBreak{ix(1, 1)}, std::nullopt},
      {RichTextMarkup::HardBreak{ix(1, 1)}, std::nullopt},
      {RichTextTag(RichTextTag::Paragraph{ix(0, 0)}), std::nullopt},
      {RichTextTagEnd(RichTextTagEnd::List{ix(0, 0)}), std::nullopt},
      {RichTextMarkup::TaskListMarker{true}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(c.markup.tag_text_rich_text_range(), c.expected) << fmt::format("{}", c.markup);
}

TEST(RichTextMarkup, IndexListsOfADocument) {
  // A soft break stands for its one byte; a hard break for nothing.
  const std::vector<RichTextMarkup> breaks = {RichTextMarkup::SoftBreak{ix(10, 4)}, RichTextMarkup::HardBreak{ix(12, 6)}};
  // Here the list differs from the single-markup query, which gives nothing for a soft break: the
  // list adds one byte to each offset, (10, 4)..(11, 5).
  EXPECT_THAT(text_rich_text_ranges(breaks), ElementsAre(range(ix(10, 4), ix(11, 5))));

  // A link's span markers stand for nothing; its text does.
  const auto markups = rich_text_markups_from_markdown("- [a](u)");
  // The item's start and end appear as empty ranges at (0, 0) and (8, 1), around the text "a". The
  // list's own start and end are left out as well.
  EXPECT_THAT(tag_text_rich_text_ranges(markups),
              ElementsAre(range(ix(0, 0), ix(0, 0)), range(ix(3, 0), ix(4, 1)), range(ix(8, 1), ix(8, 1))));

  // A code block stands for its pieces in both lists.
  const auto code = rich_text_markups_from_markdown("> ```\n> a\n> b\n> ```\n");
  // Each piece includes its line ending: "a\n" is source 8..10 and rich 0..2. The next starts at
  // source 12, past "> ", but at rich 2, so the rich offsets run on without a gap.
  const std::vector<RichTextRange> pieces = {range(ix(8, 0), ix(10, 2)), range(ix(12, 2), ix(14, 4))};
  EXPECT_EQ(text_rich_text_ranges(code), pieces);
  // The block's end is a marker, so it is added to this list only.
  EXPECT_THAT(tag_text_rich_text_ranges(code),
              ElementsAre(pieces[0], pieces[1], range(ix(19, 4), ix(19, 4))));
}

// Both lists must run forward in source and rich offsets. A run at (0, 0) after "a" would break
// that order, so such placeholders are dropped instead of being added.
TEST(RichTextMarkup, TheIndexListsLeaveOutRangesThatGoBack) {
  // Text inside embedded HTML is an empty run at (0, 0), after later ranges.
  const auto markups = rich_text_markups_from_markdown("a\n\n<p>hidden</p>\n\n# b\n");
  std::size_t placeholders = 0;
  for (std::size_t i = 1; i < markups.size(); ++i) placeholders += is_html_text_placeholder(markups[i]) ? 1 : 0;
  // Makes sure the text really yields placeholders; without any, the checks below would not show
  // that they are left out.
  ASSERT_EQ(placeholders, 3u);
  EXPECT_THAT(text_rich_text_ranges(markups),
              ElementsAre(range(ix(0, 0), ix(1, 1)), range(ix(20, 3), ix(21, 4))));
  EXPECT_THAT(tag_text_rich_text_ranges(markups),
              ElementsAre(range(ix(0, 0), ix(1, 1)), range(ix(18, 3), ix(18, 3)), range(ix(20, 3), ix(21, 4)),
                          range(ix(21, 4), ix(21, 4))));
}

TEST(RichTextMarkup, RecordsAndBuilders) {
  // The number of columns comes from the alignments, not from the row count of 7.
  EXPECT_EQ((TableTag{{ColumnAlignment::Left, ColumnAlignment::None, ColumnAlignment::Right}, 7, {}}.column_count()),
            3u);

  // A block fresh from the builder has no pieces and no bounds, so its code is empty whatever
  // source it is given.
  const CodeBlockTag code = rich_text_code_block_tag(std::nullopt, ix(2, 1), range(ix(2, 1), ix(2, 1)));
  EXPECT_TRUE(code.pieces().empty());
  EXPECT_EQ(code.span_layout.bounds(), std::nullopt);
  EXPECT_EQ(code.code_text("anything"), "");

  const ImageTag image = rich_text_image_tag("a.png", xstd::SharedString("T"), ix(1, 1));
  EXPECT_EQ(fmt::format("{}", image),
            R"(ImageTag { url: "a.png", title: Some("T"), alt_text: None, rich_text_ix: (1, 1), style: StyleRefinement { .. }, image_style: ImageStyle { grayscale: false, object_fit: Contain, .. }, class: None })");
  EXPECT_EQ(fmt::format("{}", rich_text_embed_tag("e.pdf", ix(1, 1))),
            R"(EmbedTag { rich_text_ix: (1, 1), name: None, url: "e.pdf", mime_type: None, style: StyleRefinement { .. } })");

  // A span layout record shares the block's layout handle.
  const RichTextSpanLayout layout(code.span_layout, code.text_rich_text_range());
  // `code` is const, but the write goes to the state both handles share, so the record made
  // earlier sees it. Default bounds are enough, since only their presence is checked.
  code.span_layout.state()->borrow_mut()->bounds = geometry::Bounds<geometry::Pixels>{};
  EXPECT_TRUE(layout.span_layout.bounds());
}

// Other tests compare these strings, so a change of form breaks them too. Ends differ in what they
// print: a quote's has no index, an image's prints the bare index and a div's prints a named
// record.
TEST(RichTextMarkup, DebugForms) {
  const RichTextMarkup cases[] = {
      RichTextMarkup::FootnoteReference{},
      RichTextMarkup::Html{},
      RichTextMarkup::Rule{range(ix(0, 0), ix(2, 0))},
      RichTextTag(RichTextTag::FootnoteDefinition{"n"}),
      RichTextTag(RichTextTag::MetadataBlock{MetadataBlockStyle::PlusesStyle}),
      RichTextTag(RichTextTag::DefinitionListTitle{}),
      RichTextTagEnd(RichTextTagEnd::Blockquote{}),
      RichTextTagEnd(RichTextTagEnd::Div{ix(4, 1)}),
      RichTextTagEnd(RichTextTagEnd::Image{ix(4, 1)}),
      RichTextSpanEnd(RichTextSpanEnd::Emphasis{ix(3, 2)}),
  };
  std::vector<std::string> forms;
  for (const RichTextMarkup& markup : cases) forms.push_back(fmt::format("{:?}", markup));
  EXPECT_THAT(forms, ElementsAre("FootnoteReference", "Html", "Rule((0, 0)..(2, 0))", R"(Tag(FootnoteDefinition("n")))",
                                 "Tag(MetadataBlock(PlusesStyle))", "Tag(DefinitionListTitle)", "TagEnd(Blockquote)",
                                 "TagEnd(Div(DivTagEnd { rich_text_ix: (4, 1) }))", "TagEnd(Image((4, 1)))",
                                 "SpanEnd(Emphasis((3, 2)))"));
  EXPECT_EQ(fmt::format("{} {}", RichTextRangeBound::Start, RichTextRangeBound::End), "Start End");
}

}  // namespace
}  // namespace headless::rich_text::tests
