/*
 * Turns a sequence of markups into the two range lists that tie tag text to rich text. One list
 * holds only ranges that show text; the other also holds empty ranges marking where headings, list
 * items and styles begin and end. Markups have to be fed in document order, because a range that
 * steps back behind the last one kept is dropped to keep both lists ascending. The per-markup
 * functions append to a caller's vector, and the two list functions run them over a whole
 * sequence.
 */
#include "headless/rich_text/rich_text_markup.h"

#include "xstd/overloaded.h"

namespace headless::rich_text {

namespace {

// An empty range: it pins one tag offset to one rich offset and covers no text.
RichTextRange at(RichTextIx ix) { return {ix, ix}; }

// Appends `range` unless it starts before the end of the last range kept.
void keep_ascending(std::vector<RichTextRange>& ranges, const RichTextRange& range) {
  // Both coordinates are checked, since lookups search by either. After a range ending at tag 8,
  // rich 6, one starting at (8, 6) is kept and one starting at (9, 5) is dropped, as is a run at
  // (0, 0).
  if (!ranges.empty()) {
    const RichTextIx& last_end = ranges.back().end;
    if (range.start.tag_text_utf8_ix < last_end.tag_text_utf8_ix ||
        range.start.rich_text_utf8_ix < last_end.rich_text_utf8_ix) {
      return;
    }
  }
  ranges.push_back(range);
}

}  // namespace

std::optional<RichTextRange> RichTextMarkup::tag_text_rich_text_range() const {
  using Result = std::optional<RichTextRange>;
  // Kinds without an overload of their own reach the last one and give nothing. A soft break is
  // among them: it enters the text list but not this one.
  return std::visit(
      xstd::Overloaded{
          [](const Rule& rule) -> Result { return rule.rich_text_range; },
          [](const Text& text) -> Result { return text.rich_text_range; },
          [](const RichTextTag& tag) -> Result {
            if (const auto* heading = tag.get_if<RichTextTag::Heading>()) return at(heading->rich_text_ix);
            if (const auto* item = tag.get_if<RichTextTag::ListItem>()) return at(item->rich_text_ix);
            if (const auto* code = tag.get_if<CodeBlockTag>()) return code->text_rich_text_range();
            return std::nullopt;
          },
          [](const RichTextTagEnd& end) -> Result {
            if (const auto* heading = end.get_if<RichTextTagEnd::Heading>()) return at(heading->rich_text_ix);
            if (const auto* code = end.get_if<RichTextTagEnd::CodeBlock>()) return at(code->rich_text_ix);
            if (const auto* item = end.get_if<RichTextTagEnd::ListItem>()) return at(item->rich_text_ix);
            return std::nullopt;
          },
          [](const RichTextSpan& span) -> Result {
            // The generic overload reads rich_text_ix, so a span kind added without that member
            // fails to compile until it gets its own case, as inline code and links have.
            return std::visit(xstd::Overloaded{
                                  [](const RichTextSpan::Code& code) -> Result { return code.rich_text_range; },
                                  [](const LinkTag&) -> Result { return std::nullopt; },
                                  [](const auto& style) -> Result { return at(style.rich_text_ix); },
                              },
                              span.value);
          },
          [](const RichTextSpanEnd& end) -> Result {
            // Links give nothing at either end, so this test has to come before the visit, whose
            // lambda would give a link's end an offset like the others.
            if (end.get_if<RichTextSpanEnd::Link>()) return std::nullopt;
            return std::visit([](const auto& style) -> Result { return at(style.rich_text_ix); }, end.value);
          },
          [](const auto&) -> Result { return std::nullopt; },
      },
      value);
}

void add_text_rich_text_ranges(std::vector<RichTextRange>& ranges, const RichTextMarkup& markup) {
  if (const auto* soft_break = markup.get_if<RichTextMarkup::SoftBreak>()) {
    const RichTextIx ix = soft_break->rich_text_ix;
    // A soft break takes one byte in both texts: at tag 12, rich 10 it becomes tag 12..13, rich
    // 10..11.
    keep_ascending(ranges, {ix, {ix.tag_text_utf8_ix + 1, ix.rich_text_utf8_ix + 1}});
  } else if (const auto* text = markup.get_if<RichTextMarkup::Text>()) {
    keep_ascending(ranges, text->rich_text_range);
  } else if (const auto* span = markup.get_if<RichTextSpan>()) {
    if (const auto* code = span->get_if<RichTextSpan::Code>()) keep_ascending(ranges, code->rich_text_range);
  } else if (const auto* tag = markup.get_if<RichTextTag>()) {
    if (const auto* code = tag->get_if<CodeBlockTag>()) {
      // A code block is entered piece by piece because offsets within a range are mapped by plain
      // addition; one range over source bytes that are not shown would shift what follows them.
      for (const RichTextRange& piece : code->pieces()) keep_ascending(ranges, piece);
    }
  }
}

void add_tag_text_rich_text_ranges(std::vector<RichTextRange>& ranges, const RichTextMarkup& markup) {
  const auto* tag = markup.get_if<RichTextTag>();
  const auto* code = tag ? tag->get_if<CodeBlockTag>() : nullptr;
  // A block without pieces falls through to its whole range, so it still has a place in the list.
  if (code && !code->pieces().empty()) {
    for (const RichTextRange& piece : code->pieces()) keep_ascending(ranges, piece);
  } else if (const auto range = markup.tag_text_rich_text_range()) {
    keep_ascending(ranges, *range);
  }
}

std::vector<RichTextRange> text_rich_text_ranges(std::span<const RichTextMarkup> markups) {
  std::vector<RichTextRange> ranges;
  for (const RichTextMarkup& markup : markups) add_text_rich_text_ranges(ranges, markup);
  return ranges;
}

std::vector<RichTextRange> tag_text_rich_text_ranges(std::span<const RichTextMarkup> markups) {
  std::vector<RichTextRange> ranges;
  for (const RichTextMarkup& markup : markups) add_tag_text_rich_text_ranges(ranges, markup);
  return ranges;
}

}  // namespace headless::rich_text
