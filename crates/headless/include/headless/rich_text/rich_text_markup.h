#pragma once

// RichTextMarkup: a rich text document held as one flat, ordered list of
// markups: starts and ends of blocks and embedded objects (tags), starts and
// ends of inline spans, text runs, breaks, rules and task-list markers.
// rich_text_markups_from_markdown (markdown.h) builds the list; the rich
// text component walks it to build its elements, and the layout index
// (rich_text_layout.h) maps between what is shown and the source through the
// positions the markups carry (rich_text_ix.h).
//
//   "Hi *there*\n"     Tag(Paragraph((0, 0)))
//                      Text { rich_text_range: (0, 0)..(3, 3) }
//                      Span(Emphasis((3, 3)))
//                      Text { rich_text_range: (4, 3)..(9, 8) }
//                      SpanEnd(Emphasis((10, 8)))
//                      TagEnd(Paragraph((10, 8)))
//
// How the rich offset advances as a list is built:
//   - a text run by the length of its source, which is what it shows (a
//     typographic replacement shows as the source writes it; an entity or
//     numeric reference is a run of its own, five bytes for "&amp;", that
//     shows its characters; "\*" is a text run over "*" alone);
//   - inline code by its content, the bytes inside its backticks;
//   - a code block by its pieces (rich_text_tags.h);
//   - a soft break, a hard break, a rule and the end of a paragraph,
//     heading, code block, list, list item or table cell by one byte, except
//     that a list end and a list item end that follow each other share one
//     (so no two blocks, cells side by side included, share an offset);
//   - a line feed alone between elements of embedded HTML by one byte;
//   - nothing else (tags, span markers, formulas, images, embeds, audio,
//     alt text).
//
// Each of the five sums below keeps its alternatives in declaration order
// (the variant's index); a payload that is one position or range is a one-
// field struct. Debug forms follow the declarations: "Tag(Paragraph((0, 0)))",
// "Text { rich_text_range: (0, 0)..(3, 3) }", "TaskListMarker(true)",
// "Math { rich_text_range: (2, 2)..(7, 2), display: false }".

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "headless/rich_text/rich_text_ix.h"
#include "headless/rich_text/rich_text_tags.h"
#include "xstd/shared_string.h"
#include "zuda/util/debug_formatter.h"

namespace headless::rich_text {

namespace detail {
template <typename T, typename Variant>
struct IsAlternative;
template <typename T, typename... Alternatives>
struct IsAlternative<T, std::variant<Alternatives...>> : std::bool_constant<(std::is_same_v<T, Alternatives> || ...)> {};
template <typename T, typename Variant>
concept AlternativeOf = IsAlternative<std::remove_cvref_t<T>, Variant>::value;
}  // namespace detail

// The start of a block or an embedded object.
struct RichTextTag {
  struct Heading {
    HeadingLevel heading_level = HeadingLevel::H1;
    RichTextIx rich_text_ix;
    friend bool operator==(const Heading&, const Heading&) = default;
  };
  struct Paragraph {
    RichTextIx rich_text_ix;
    friend bool operator==(const Paragraph&, const Paragraph&) = default;
  };
  struct Blockquote {
    RichTextIx rich_text_ix;
    friend bool operator==(const Blockquote&, const Blockquote&) = default;
  };
  struct ListItem {
    RichTextIx rich_text_ix;
    friend bool operator==(const ListItem&, const ListItem&) = default;
  };
  struct FootnoteDefinition {
    xstd::SharedString label;
    friend bool operator==(const FootnoteDefinition&, const FootnoteDefinition&) = default;
  };
  struct MetadataBlock {
    MetadataBlockStyle style = MetadataBlockStyle::YamlStyle;
    friend bool operator==(const MetadataBlock&, const MetadataBlock&) = default;
  };
  struct DefinitionList {
    friend bool operator==(const DefinitionList&, const DefinitionList&) = default;
  };
  struct DefinitionListTitle {
    friend bool operator==(const DefinitionListTitle&, const DefinitionListTitle&) = default;
  };
  struct DefinitionListDefinition {
    friend bool operator==(const DefinitionListDefinition&, const DefinitionListDefinition&) = default;
  };

  // Heading … DefinitionListDefinition, in this order.
  using Variant = std::variant<Heading, Paragraph, Blockquote, CodeBlockTag, ListTag, ListItem, FootnoteDefinition,
                               TableTag, TableHeadTag, TableRowTag, TableCellTag, DivTag, ImageTag, AudioTag, EmbedTag,
                               MetadataBlock, DefinitionList, DefinitionListTitle, DefinitionListDefinition>;

  template <detail::AlternativeOf<Variant> Alternative>
  RichTextTag(Alternative&& alternative) : value(std::forward<Alternative>(alternative)) {}

  template <typename Alternative>
  const Alternative* get_if() const { return std::get_if<Alternative>(&value); }
  template <typename Alternative>
  Alternative* get_if() { return std::get_if<Alternative>(&value); }

  Variant value;

  friend bool operator==(const RichTextTag&, const RichTextTag&) = default;
};

// The end of a block or an embedded object.
struct RichTextTagEnd {
  struct Heading {
    RichTextIx rich_text_ix;
    friend bool operator==(const Heading&, const Heading&) = default;
  };
  struct Paragraph {
    RichTextIx rich_text_ix;
    friend bool operator==(const Paragraph&, const Paragraph&) = default;
  };
  struct Blockquote {
    friend bool operator==(const Blockquote&, const Blockquote&) = default;
  };
  struct CodeBlock {
    RichTextIx rich_text_ix;
    friend bool operator==(const CodeBlock&, const CodeBlock&) = default;
  };
  struct List {
    RichTextIx rich_text_ix;
    friend bool operator==(const List&, const List&) = default;
  };
  struct ListItem {
    RichTextIx rich_text_ix;
    friend bool operator==(const ListItem&, const ListItem&) = default;
  };
  struct FootnoteDefinition {
    friend bool operator==(const FootnoteDefinition&, const FootnoteDefinition&) = default;
  };
  struct DefinitionList {
    friend bool operator==(const DefinitionList&, const DefinitionList&) = default;
  };
  struct DefinitionListTitle {
    friend bool operator==(const DefinitionListTitle&, const DefinitionListTitle&) = default;
  };
  struct DefinitionListDefinition {
    friend bool operator==(const DefinitionListDefinition&, const DefinitionListDefinition&) = default;
  };
  struct Table {
    RichTextIx rich_text_ix;
    friend bool operator==(const Table&, const Table&) = default;
  };
  struct TableHead {
    RichTextIx rich_text_ix;
    friend bool operator==(const TableHead&, const TableHead&) = default;
  };
  struct TableRow {
    RichTextIx rich_text_ix;
    friend bool operator==(const TableRow&, const TableRow&) = default;
  };
  struct TableCell {
    RichTextIx rich_text_ix;
    friend bool operator==(const TableCell&, const TableCell&) = default;
  };
  struct Div {
    RichTextIx rich_text_ix;
    friend bool operator==(const Div&, const Div&) = default;
  };
  struct Image {
    RichTextIx rich_text_ix;
    friend bool operator==(const Image&, const Image&) = default;
  };
  struct Embed {
    RichTextIx rich_text_ix;
    friend bool operator==(const Embed&, const Embed&) = default;
  };
  struct Audio {
    RichTextIx rich_text_ix;
    friend bool operator==(const Audio&, const Audio&) = default;
  };
  struct MetadataBlock {
    MetadataBlockStyle style = MetadataBlockStyle::YamlStyle;
    friend bool operator==(const MetadataBlock&, const MetadataBlock&) = default;
  };

  // Heading … MetadataBlock, in this order.
  using Variant = std::variant<Heading, Paragraph, Blockquote, CodeBlock, List, ListItem, FootnoteDefinition,
                               DefinitionList, DefinitionListTitle, DefinitionListDefinition, Table, TableHead,
                               TableRow, TableCell, Div, Image, Embed, Audio, MetadataBlock>;

  template <detail::AlternativeOf<Variant> Alternative>
  RichTextTagEnd(Alternative&& alternative) : value(std::forward<Alternative>(alternative)) {}

  template <typename Alternative>
  const Alternative* get_if() const { return std::get_if<Alternative>(&value); }

  Variant value;

  friend bool operator==(const RichTextTagEnd&, const RichTextTagEnd&) = default;
};

// The start of an inline span, or a whole code span (which has no end).
struct RichTextSpan {
  // The code's content, inside its backticks.
  struct Code {
    RichTextRange rich_text_range;
    friend bool operator==(const Code&, const Code&) = default;
  };
  struct Emphasis {
    RichTextIx rich_text_ix;
    friend bool operator==(const Emphasis&, const Emphasis&) = default;
  };
  struct Strong {
    RichTextIx rich_text_ix;
    friend bool operator==(const Strong&, const Strong&) = default;
  };
  struct Strikethrough {
    RichTextIx rich_text_ix;
    friend bool operator==(const Strikethrough&, const Strikethrough&) = default;
  };

  // Code, Emphasis, Strong, Strikethrough, Link, in this order.
  using Variant = std::variant<Code, Emphasis, Strong, Strikethrough, LinkTag>;

  template <detail::AlternativeOf<Variant> Alternative>
  RichTextSpan(Alternative&& alternative) : value(std::forward<Alternative>(alternative)) {}

  template <typename Alternative>
  const Alternative* get_if() const { return std::get_if<Alternative>(&value); }
  template <typename Alternative>
  Alternative* get_if() { return std::get_if<Alternative>(&value); }

  Variant value;

  friend bool operator==(const RichTextSpan&, const RichTextSpan&) = default;
};

// The end of an inline span.
struct RichTextSpanEnd {
  struct Emphasis {
    RichTextIx rich_text_ix;
    friend bool operator==(const Emphasis&, const Emphasis&) = default;
  };
  struct Strong {
    RichTextIx rich_text_ix;
    friend bool operator==(const Strong&, const Strong&) = default;
  };
  struct Strikethrough {
    RichTextIx rich_text_ix;
    friend bool operator==(const Strikethrough&, const Strikethrough&) = default;
  };
  struct Link {
    RichTextIx rich_text_ix;
    friend bool operator==(const Link&, const Link&) = default;
  };

  using Variant = std::variant<Emphasis, Strong, Strikethrough, Link>;

  template <detail::AlternativeOf<Variant> Alternative>
  RichTextSpanEnd(Alternative&& alternative) : value(std::forward<Alternative>(alternative)) {}

  template <typename Alternative>
  const Alternative* get_if() const { return std::get_if<Alternative>(&value); }

  Variant value;

  friend bool operator==(const RichTextSpanEnd&, const RichTextSpanEnd&) = default;
};

struct RichTextMarkup {
  // A footnote reference; its label is not kept.
  struct FootnoteReference {
    friend bool operator==(const FootnoteReference&, const FootnoteReference&) = default;
  };
  struct HardBreak {
    RichTextIx rich_text_ix;
    friend bool operator==(const HardBreak&, const HardBreak&) = default;
  };
  // Never made: embedded HTML becomes tags. Consumers skip it.
  struct Html {
    friend bool operator==(const Html&, const Html&) = default;
  };
  // Never made, as Html.
  struct InlineHtml {
    friend bool operator==(const InlineHtml&, const InlineHtml&) = default;
  };
  // A formula, "$…$" or "$$…$$": its source, dollar signs included, at one
  // rich offset (a formula adds no rich bytes; it shows as written).
  struct Math {
    RichTextRange rich_text_range;
    bool display = false;
    friend bool operator==(const Math&, const Math&) = default;
  };
  // Empty in rich text: the rule's byte follows it.
  struct Rule {
    RichTextRange rich_text_range;
    friend bool operator==(const Rule&, const Rule&) = default;
  };
  struct SoftBreak {
    RichTextIx rich_text_ix;
    friend bool operator==(const SoftBreak&, const SoftBreak&) = default;
  };
  struct TaskListMarker {
    bool checked = false;
    friend bool operator==(const TaskListMarker&, const TaskListMarker&) = default;
  };
  struct Text {
    RichTextRange rich_text_range;
    friend bool operator==(const Text&, const Text&) = default;
  };

  using Variant = std::variant<FootnoteReference, HardBreak, Html, InlineHtml, Math, Rule, SoftBreak, RichTextTag,
                               RichTextTagEnd, RichTextSpan, RichTextSpanEnd, TaskListMarker, Text>;

  template <detail::AlternativeOf<Variant> Alternative>
  RichTextMarkup(Alternative&& alternative) : value(std::forward<Alternative>(alternative)) {}

  template <typename Alternative>
  const Alternative* get_if() const { return std::get_if<Alternative>(&value); }
  template <typename Alternative>
  Alternative* get_if() { return std::get_if<Alternative>(&value); }

  // The stretch of both texts this markup stands for, used to map rich-text
  // offsets back to the source: the range of a rule, a text run, a code span
  // and a code block's code; an empty range at the position of a heading's
  // or list item's start and end, of a code block's end and of an emphasis,
  // strong or strikethrough start or end; none for every other markup
  // (links, breaks, other tags).
  std::optional<RichTextRange> tag_text_rich_text_range() const;

  Variant value;

  friend bool operator==(const RichTextMarkup&, const RichTextMarkup&) = default;
};

// A document's markups, shared by whoever shows or walks them.
using SharedRichTextMarkups = std::shared_ptr<const std::vector<RichTextMarkup>>;

// The two index lists of a document, each in markup order. The layout index
// searches them as ranges that never go back, so each leaves out a range
// that starts before the end of the last one it kept, in either index space
// (the empty runs that stand for text inside embedded HTML, at (0, 0)).
//
// The displayed pieces of text: the range of each soft break (its one
// byte), text run, code span and piece of a code block; nothing for hard
// breaks and other markups.
std::vector<RichTextRange> text_rich_text_ranges(std::span<const RichTextMarkup> markups);
// tag_text_rich_text_range of each markup that has one, a code block given
// as its pieces, so that offsets inside its code map to their own lines.
std::vector<RichTextRange> tag_text_rich_text_ranges(std::span<const RichTextMarkup> markups);
// One markup's step of each list: what it adds to the ranges of the markups
// before it.
void add_text_rich_text_ranges(std::vector<RichTextRange>& ranges, const RichTextMarkup& markup);
void add_tag_text_rich_text_ranges(std::vector<RichTextRange>& ranges, const RichTextMarkup& markup);

}  // namespace headless::rich_text

#define HEADLESS_RICH_TEXT_DEBUG_FORM(Type)                                                                      \
  template <>                                                                                                      \
  struct fmt::formatter<headless::rich_text::Type> : zuda::util::DebugFormatter {                                 \
    fmt::format_context::iterator format(const headless::rich_text::Type& value, fmt::format_context& ctx) const; \
  };
HEADLESS_RICH_TEXT_DEBUG_FORM(RichTextTag)
HEADLESS_RICH_TEXT_DEBUG_FORM(RichTextTagEnd)
HEADLESS_RICH_TEXT_DEBUG_FORM(RichTextSpan)
HEADLESS_RICH_TEXT_DEBUG_FORM(RichTextSpanEnd)
HEADLESS_RICH_TEXT_DEBUG_FORM(RichTextMarkup)
#undef HEADLESS_RICH_TEXT_DEBUG_FORM
