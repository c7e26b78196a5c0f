#pragma once

// The markups of the starts and ends of Markdown elements. ix is (start, r),
// r the rich offset; e is the element's end, less its last line ending when
// it has one (so it never falls inside a character).
//
//   start                         markup                          end, and the offset
//   paragraph, heading            Tag Paragraph/Heading at ix     TagEnd at (e, r); + 1
//   code block                    a code block tag, no pieces     TagEnd at (e, r); + 1
//   block quote                   Tag Blockquote at ix            TagEnd Blockquote
//   list                          Tag List (level, start); level + 1
//                                                                 level - 1; TagEnd List at the item end
//                                                                 just before it, else at (e, r) and + 1
//   list item                     Tag ListItem at ix              TagEnd ListItem at the list end just
//                                                                 before it, else at the end of the text
//                                                                 just before it, else at (e, r); + 1
//                                                                 unless it shares the list end's byte
//   table                         Tag Table, counters cleared     row_count set; TagEnd Table at (end, r)
//   table head, row               their tags with the counters    TagEnds at (end, r)
//   table cell                    its tag with the counters       TagEnd at (end, r); + 1
//   emphasis, strong, strikethrough, link
//                                 Span at ix                      SpanEnd at (end, r)
//   image                         Tag Image                       TagEnd Image at (end, r)
//   footnote definition, definition list and its parts, metadata block
//                                 their tags                      their TagEnds
//   HTML block                    nothing                         nothing
//
// The table counters: head and row count from 0 within the table; a cell's
// row is the body row counter (0 until a body row starts, so head cells and
// the first row's cells are both in row 0); a table's row_count is its last
// body row + 1, or 1 with a head only.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "headless/rich_text/rich_text_markup.h"
#include "markdown_conversion.h"
#include "xmarkdown/event.h"

namespace headless::rich_text {

// The markup of a start at tag-text offset `start`; `markup_count` is the
// number of markups before it.
std::optional<RichTextMarkup> rich_text_markup_from_markdown_tag(const xmarkdown::Tag& tag, std::size_t start,
                                                                 MarkdownState& state, std::size_t markup_count);

// The markup of an end of `range` in `source`, after `markups` (whose table
// tag it may complete).
std::optional<RichTextMarkup> rich_text_markup_from_markdown_tag_end(xmarkdown::TagKind kind, xstd::Range range,
                                                                     std::string_view source, MarkdownState& state,
                                                                     std::vector<RichTextMarkup>& markups);

}  // namespace headless::rich_text
