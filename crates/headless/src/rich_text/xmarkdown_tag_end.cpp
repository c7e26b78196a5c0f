/*
 * Turns the end of a Markdown element into the markup that closes it, and moves the rich offset
 * past the line break that some ends stand for. List and item ends look at the last markup made,
 * so that ends falling together count one byte between them. A table's end also goes back to the
 * table's tag and writes its row count. Each markup therefore has to be appended before the next
 * end is handled.
 */
#include "xmarkdown_tag.h"

#include <algorithm>

#include "xlog/xlog.h"
#include "xstd/truncate.h"

namespace headless::rich_text {

namespace {

constexpr std::string_view kXmarkdownTagEndLogTarget = "headless::rich_text::xmarkdown_tag_end";

// Gives the last markup if it is an end of the wanted kind, else null. The pointer goes into
// `markups`, so it must not be kept across an append.
template <typename End>
const End* last_tag_end(const std::vector<RichTextMarkup>& markups) {
  if (markups.empty()) return nullptr;
  const auto* end = markups.back().get_if<RichTextTagEnd>();
  return end ? end->get_if<End>() : nullptr;
}

std::optional<RichTextMarkup> list_end(RichTextIx at_end, MarkdownState& state,
                                       const std::vector<RichTextMarkup>& markups) {
  // Stops at 0, so an end without a matching start cannot take the level below zero.
  state.list_level = state.list_level > 0 ? state.list_level - 1 : 0;
  // A list that ends with its last item shares the item's byte.
  if (const auto* item = last_tag_end<RichTextTagEnd::ListItem>(markups)) {
    // The item's end has already counted the byte. If it stands at rich offset 7 and the offset is
    // now 8, the list also ends at 7 and the offset stays 8.
    return RichTextTagEnd(RichTextTagEnd::List{item->rich_text_ix});
  }
  ++state.rich_offset;
  return RichTextTagEnd(RichTextTagEnd::List{at_end});
}

std::optional<RichTextMarkup> list_item_end(RichTextIx at_end, MarkdownState& state,
                                            const std::vector<RichTextMarkup>& markups) {
  // An item that ends with a nested list shares the list's byte.
  if (const auto* list = last_tag_end<RichTextTagEnd::List>(markups)) {
    return RichTextTagEnd(RichTextTagEnd::ListItem{list->rich_text_ix});
  }
  // Reached when the item's text lies directly in it, with no paragraph end between. The item ends
  // exactly where the text does, in both offsets, rather than at the block end.
  if (!markups.empty()) {
    if (const auto* text = markups.back().get_if<RichTextMarkup::Text>()) {
      const RichTextIx text_end = text->rich_text_range.end;
      XLOG_DEBUG_T(kXmarkdownTagEndLogTarget, "text_end_rich_text_ix={:?}", text_end);
      // Set from the text's end rather than incremented: text ending at rich offset 12 puts the
      // item's end at 12 and whatever follows at 13.
      state.rich_offset = text_end.rich_text_utf8_ix + 1;
      return RichTextTagEnd(RichTextTagEnd::ListItem{text_end});
    }
  }
  XLOG_DEBUG_T(kXmarkdownTagEndLogTarget, "utf8_ix={}, rich_text_ix={:?}", at_end.tag_text_utf8_ix, at_end);
  // Any other last markup leaves the item a byte of its own. After a paragraph that ended at 12
  // the offset is 13, so the item ends at 13 and the next offset is 14.
  ++state.rich_offset;
  return RichTextTagEnd(RichTextTagEnd::ListItem{at_end});
}

// The body rows, or 1 without any, into the table's tag.
void complete_table(const TableState& table, std::vector<RichTextMarkup>& markups) {
  // Without a table start there is no index, and an index past the end would mean the tag was not
  // appended; in both cases nothing is written.
  if (!table.markup_ix || *table.markup_ix >= markups.size()) return;
  auto* tag = markups[*table.markup_ix].get_if<RichTextTag>();
  auto* table_tag = tag ? tag->get_if<TableTag>() : nullptr;
  // The counter holds the index of the last body row, so 2 means three rows.
  if (table_tag) table_tag->row_count = table.row_ix ? *table.row_ix + 1 : 1;
}

}  // namespace

std::optional<RichTextMarkup> rich_text_markup_from_markdown_tag_end(xmarkdown::TagKind kind, xstd::Range range,
                                                                     std::string_view source, MarkdownState& state,
                                                                     std::vector<RichTextMarkup>& markups) {
  using xmarkdown::TagKind;
  // Both positions take the rich offset as it is before this end moves it, so the markup sits in
  // front of the byte it counts. block_end is applied only for block elements; spans, images and
  // table parts use the raw end of the range.
  const RichTextIx at_block_end{block_end(source, range.end), state.rich_offset};
  const RichTextIx at_end{range.end, state.rich_offset};
  // A paragraph, heading, code block or table cell end counts one byte after it.
  const auto line_end = [&](RichTextTagEnd end) {
    // The end passed in was built beforehand and keeps the old offset. With rich_offset 20, a
    // paragraph ends at 20 and the next block starts at 21.
    ++state.rich_offset;
    return std::optional<RichTextMarkup>(std::move(end));
  };
  std::optional<RichTextMarkup> made;
  switch (kind) {
    case TagKind::Paragraph: made = line_end(RichTextTagEnd::Paragraph{at_block_end}); break;
    case TagKind::Heading: made = line_end(RichTextTagEnd::Heading{at_block_end}); break;
    case TagKind::CodeBlock: made = line_end(RichTextTagEnd::CodeBlock{at_block_end}); break;
    case TagKind::BlockQuote: made = RichTextTagEnd(RichTextTagEnd::Blockquote{}); break;
    // The start of an HTML block made no markup either, so starts and ends still pair up.
    case TagKind::HtmlBlock: break;
    case TagKind::List: made = list_end(at_block_end, state, markups); break;
    case TagKind::Item: made = list_item_end(at_block_end, state, markups); break;
    case TagKind::FootnoteDefinition: made = RichTextTagEnd(RichTextTagEnd::FootnoteDefinition{}); break;
    case TagKind::DefinitionList: made = RichTextTagEnd(RichTextTagEnd::DefinitionList{}); break;
    case TagKind::DefinitionListTitle: made = RichTextTagEnd(RichTextTagEnd::DefinitionListTitle{}); break;
    case TagKind::DefinitionListDefinition: made = RichTextTagEnd(RichTextTagEnd::DefinitionListDefinition{}); break;
    case TagKind::Table:
      // Has to happen before another table starts, as that resets the counters read here.
      complete_table(state.table, markups);
      made = RichTextTagEnd(RichTextTagEnd::Table{at_end});
      break;
    // Heads and rows add no byte, since the end of their last cell has already counted one.
    case TagKind::TableHead: made = RichTextTagEnd(RichTextTagEnd::TableHead{at_end}); break;
    case TagKind::TableRow: made = RichTextTagEnd(RichTextTagEnd::TableRow{at_end}); break;
    // Cells side by side would otherwise share an offset, and a selection
    // ending in one would copy its neighbour's pipes and marks.
    case TagKind::TableCell: made = line_end(RichTextTagEnd::TableCell{at_end}); break;
    // Span ends leave the rich offset alone, so the text after a span follows on directly from the
    // text in it.
    case TagKind::Emphasis: made = RichTextSpanEnd(RichTextSpanEnd::Emphasis{at_end}); break;
    case TagKind::Strong: made = RichTextSpanEnd(RichTextSpanEnd::Strong{at_end}); break;
    case TagKind::Strikethrough: made = RichTextSpanEnd(RichTextSpanEnd::Strikethrough{at_end}); break;
    case TagKind::Link: made = RichTextSpanEnd(RichTextSpanEnd::Link{at_end}); break;
    case TagKind::Image: made = RichTextTagEnd(RichTextTagEnd::Image{at_end}); break;
    // Uses the style stored at the block's start, as `kind` does not tell the two styles apart.
    case TagKind::MetadataBlock: made = RichTextTagEnd(RichTextTagEnd::MetadataBlock{state.metadata_style}); break;
  }
  if (made) {
    XLOG_TRACE_T(kXmarkdownTagEndLogTarget, "rich_text_markup={}",
                 xstd::truncate_text(fmt::format("{:?}", *made), xstd::kLogPreviewLimit));
  }
  return made;
}

}  // namespace headless::rich_text
