/*
 * Turns the start of a Markdown element into the tag or span that opens it in the rich text. The
 * element's alternative picks a lambda, which reads the conversion state for its position and
 * counters and returns a markup, or nothing for an HTML block. The state carries what later calls
 * need: the list level, the current table's counters and the metadata style. Calls therefore have
 * to follow document order, with each end handled before the next start.
 */
#include "xmarkdown_tag.h"

#include <utility>

#include "xlog/xlog.h"
#include "xstd/truncate.h"
#include "xstd/overloaded.h"

namespace headless::rich_text {

namespace {
constexpr std::string_view kXmarkdownTagLogTarget = "headless::rich_text::xmarkdown_tag";

std::optional<xstd::SharedString> shared_unless_empty(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return xstd::SharedString(text);
}

ColumnAlignment column_alignment(xmarkdown::Alignment alignment) {
  switch (alignment) {
    case xmarkdown::Alignment::Left: return ColumnAlignment::Left;
    case xmarkdown::Alignment::Center: return ColumnAlignment::Center;
    case xmarkdown::Alignment::Right: return ColumnAlignment::Right;
    case xmarkdown::Alignment::None: break;
  }
  return ColumnAlignment::None;
}

// The next value of a table counter: 0 for the first.
std::size_t next(std::optional<std::size_t>& counter) {
  // The assignment engages an empty counter, so the dereference below is valid on the first call
  // too.
  counter = counter ? *counter + 1 : 0;
  return *counter;
}

}  // namespace

std::optional<RichTextMarkup> rich_text_markup_from_markdown_tag(const xmarkdown::Tag& tag, std::size_t start,
                                                                 MarkdownState& state, std::size_t markup_count) {
  using Made = std::optional<RichTextMarkup>;
  // Pairs the offset in the tag text with the one in the rich text. No start moves rich_offset, so
  // nested starts with no text between them share the same rich offset.
  const RichTextIx ix{start, state.rich_offset};
  // There is no catch-all lambda, so an alternative added to the Markdown tag has to be given a
  // markup here, or an explicit nullopt, before this compiles.
  Made made = std::visit(
      xstd::Overloaded{
          [&](const xmarkdown::Paragraph&) -> Made { return RichTextTag(RichTextTag::Paragraph{ix}); },
          [&](const xmarkdown::Heading& heading) -> Made {
            // Identifiers, classes and attributes are not shown.
            return RichTextTag(RichTextTag::Heading{static_cast<HeadingLevel>(heading.level), ix});
          },
          [&](const xmarkdown::BlockQuote&) -> Made { return RichTextTag(RichTextTag::Blockquote{ix}); },
          [&](const xmarkdown::CodeBlock& code) -> Made {
            std::optional<xstd::SharedString> syntax_name;
            // A fence without an info string still gets a name, an empty one. Only a block that is
            // not fenced leaves it at nullopt.
            if (code.kind == xmarkdown::CodeBlockKind::Fenced) syntax_name = xstd::SharedString(code.info.view());
            // The range is empty at first; CodeBlockTag::add_piece_ replaces it with the extent of
            // the pieces as they are added.
            return RichTextTag(rich_text_code_block_tag(std::move(syntax_name), ix, {ix, ix}));
          },
          [&](const xmarkdown::HtmlBlock&) -> Made { return std::nullopt; },
          [&](const xmarkdown::List& list) -> Made {
            // The tag takes the level before the increment: at level 0 the list is tagged 0, and a
            // list nested in it is tagged 1. list_end takes the level back down, so each start
            // needs its end.
            return RichTextTag(ListTag{state.list_level++, list.start, ix});
          },
          [&](const xmarkdown::Item&) -> Made { return RichTextTag(RichTextTag::ListItem{ix}); },
          [&](const xmarkdown::FootnoteDefinition& footnote) -> Made {
            return RichTextTag(RichTextTag::FootnoteDefinition{xstd::SharedString(footnote.label.view())});
          },
          [&](const xmarkdown::DefinitionList&) -> Made { return RichTextTag(RichTextTag::DefinitionList{}); },
          [&](const xmarkdown::DefinitionListTitle&) -> Made {
            return RichTextTag(RichTextTag::DefinitionListTitle{});
          },
          [&](const xmarkdown::DefinitionListDefinition&) -> Made {
            return RichTextTag(RichTextTag::DefinitionListDefinition{});
          },
          [&](const xmarkdown::Table& table) -> Made {
            std::vector<ColumnAlignment> alignments;
            alignments.reserve(table.alignments.size());
            for (const xmarkdown::Alignment alignment : table.alignments) {
              alignments.push_back(column_alignment(alignment));
            }
            // A fresh state keeps the previous table's counters from leaking into this one.
            // markup_ix is the index this tag will have, which holds only if the caller appends it
            // as the very next markup.
            state.table = TableState{};
            state.table.markup_ix = markup_count;
            // The row count is not known yet; 0 stands until complete_table fills it in at the
            // table's end.
            return RichTextTag(TableTag{std::move(alignments), 0, ix});
          },
          [&](const xmarkdown::TableHead&) -> Made {
            // Columns restart for the head and for every body row. The head advances its own
            // counter, so the first body row still gets index 0.
            state.table.column_ix.reset();
            return RichTextTag(TableHeadTag{ix, next(state.table.head_ix)});
          },
          [&](const xmarkdown::TableRow&) -> Made {
            state.table.column_ix.reset();
            return RichTextTag(TableRowTag{ix, next(state.table.row_ix)});
          },
          [&](const xmarkdown::TableCell&) -> Made {
            const std::size_t column = next(state.table.column_ix);
            // The row counter was already advanced when the row started, and the column counter
            // advances here. The second cell of the second body row is thus row 1, column 1.
            return RichTextTag(TableCellTag{ix, state.table.row_ix.value_or(0), column});
          },
          [&](const xmarkdown::Emphasis&) -> Made { return RichTextSpan(RichTextSpan::Emphasis{ix}); },
          [&](const xmarkdown::Strong&) -> Made { return RichTextSpan(RichTextSpan::Strong{ix}); },
          [&](const xmarkdown::Strikethrough&) -> Made { return RichTextSpan(RichTextSpan::Strikethrough{ix}); },
          [&](const xmarkdown::Link& link) -> Made {
            // A Markdown title is not kept; the range comes with the link's text.
            return RichTextSpan(LinkTag{zuda::element::ElementId(start), xstd::SharedString(link.destination.view()),
                                        std::nullopt, {}, ix});
          },
          [&](const xmarkdown::Image& image) -> Made {
            // An image without a title gets nullopt, not an empty string.
            return RichTextTag(rich_text_image_tag(xstd::SharedString(image.destination.view()),
                                                   shared_unless_empty(image.title), ix));
          },
          [&](const xmarkdown::MetadataBlock& metadata) -> Made {
            // Remembered in the state because the end event brings only a kind, and its markup has
            // to name the same style.
            state.metadata_style = metadata.kind == xmarkdown::MetadataBlockKind::Yaml
                                       ? MetadataBlockStyle::YamlStyle
                                       : MetadataBlockStyle::PlusesStyle;
            return RichTextTag(RichTextTag::MetadataBlock{state.metadata_style});
          },
      },
      tag);
  if (made) {
    XLOG_TRACE_T(kXmarkdownTagLogTarget, "rich_text_markup={}",
                 xstd::truncate_text(fmt::format("{:?}", *made), xstd::kLogPreviewLimit));
  }
  return made;
}

}  // namespace headless::rich_text
