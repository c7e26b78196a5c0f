#pragma once

// RichTextLayout: the position index of a laid-out rich text. The rich text
// component builds one in every layout pass from the document's markups
// (rich_text_markup.h) and the spans it laid out; its mouse, caret and copy
// handling read it later in the same frame.
//
// Three index spaces meet here: the tag text (the Markdown source, passed in
// by the caller), the rich text (rich_text_ix.h) and the text of each span,
// whose byte 0 is the span's first rich-text byte.
//
//   rich offset -> source          tag_text_utf8_ix_from_rich_text_utf8_ix (over the tag ranges)
//   source -> rich offset          text_rich_text_utf8_ix_from_utf8_ix     (over the text ranges)
//   selection -> Markdown          text_from_rich_text_utf8_range          (the source, markup included)
//   selection -> shown text        rich_text_from_rich_text_utf8_range     (the displayed pieces joined)
//   point -> rich offset, link     rich_text_utf8_ix_from_position, span_link_from_position
//   offset -> word, line           word_range_from_rich_text_utf8_ix, line_range_from_rich_text_utf8_ix
//   offset -> caret                position_height_from_rich_text_utf8_ix
//
// The searches take the ranges as ascending in both offsets, as
// text_rich_text_ranges and tag_text_rich_text_ranges give them. Where a
// search finds nothing, each operation falls back to a value as its comment
// says; none fails. Slicing the tag text at an offset inside a character is
// a programming error and stops the program; offsets that come from the
// index and from the spans never are.
//
// The four lists are shared and read-only: a layout is cheap to copy.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "headless/rich_text/rich_text_ix.h"
#include "headless/rich_text/rich_text_range_list.h"
#include "headless/rich_text/rich_text_tags.h"
#include "xstd/range.h"
#include "xstd/shared_string.h"
#include "zuda/element/span_builder.h"
#include "zuda/line/position_height.h"

namespace headless::rich_text {

class RichTextLayout {
 public:
  template <typename T>
  using SharedList = std::shared_ptr<const std::vector<T>>;

  // An empty layout: every point maps to 0, no caret, no link.
  RichTextLayout();
  RichTextLayout(RichTextRangeList tag_text_rich_text_ranges, RichTextRangeList text_rich_text_ranges,
                 SharedList<RichTextSpanLayout> rich_text_span_layouts,
                 SharedList<zuda::element::SpanLink> span_links);

  const RichTextRangeList& tag_text_rich_text_ranges() const { return tag_text_rich_text_ranges_; }
  const RichTextRangeList& text_rich_text_ranges() const { return text_rich_text_ranges_; }
  const std::vector<RichTextSpanLayout>& rich_text_span_layouts() const { return *rich_text_span_layouts_; }
  const std::vector<zuda::element::SpanLink>& span_links() const { return *span_links_; }

  // The source offset of rich offset `x`. With End, the first range that ends
  // at or after x answers; with Start, the last that starts at or before it.
  // So on a boundary of two ranges End picks the one ending there, Start the
  // one starting there. 0 without ranges.
  std::size_t tag_text_utf8_ix_from_rich_text_utf8_ix(std::size_t x, RichTextRangeBound bound) const;
  // The rich offset of source offset `t`, from the displayed piece it lies in
  // or after. An offset in a gap after a piece moves to the next piece's
  // start, unless `clamp`, which keeps it at the end of the piece before.
  std::size_t text_rich_text_utf8_ix_from_utf8_ix(std::size_t t, bool clamp) const;

  // The Markdown a selection of rich offsets stands for: the source between
  // its ends, markup included (a strong word selected comes with its "**").
  xstd::SharedString text_from_rich_text_utf8_range(std::string_view tag_text, xstd::Range range) const;
  // The text a selection shows: its displayed pieces joined, a line break
  // between two blocks (paragraphs, list items, headings, code blocks,
  // table rows) and at a break, a tab between the cells of a table row.
  xstd::SharedString rich_text_from_rich_text_utf8_range(std::string_view tag_text, xstd::Range range) const;

  // The rich offset under a window point: in the first span whose bottom is
  // at or below it, or the span above a gap it lies in, or the last span;
  // among spans side by side on those lines (the cells of a table row), the
  // one whose column holds the point.
  std::size_t rich_text_utf8_ix_from_position(geometry::Point<geometry::Pixels> position) const;
  // The link under a window point, if any.
  std::optional<zuda::element::SpanLink> span_link_from_position(geometry::Point<geometry::Pixels> position) const;

  // The word (between spaces and line feeds) and the line around rich offset
  // `x`, in rich offsets.
  xstd::Range word_range_from_rich_text_utf8_ix(std::string_view tag_text, std::size_t x) const;
  xstd::Range line_range_from_rich_text_utf8_ix(std::string_view tag_text, std::size_t x) const;

  // Where the caret before rich offset `x` stands and how tall, from the
  // first span that holds x (its ends included), else from the last span;
  // none without spans.
  std::optional<zuda::line::PositionHeight> position_height_from_rich_text_utf8_ix(std::size_t x) const;

 private:
  // The source offset of rich offset `x` over the displayed pieces; one in a
  // gap after a piece moves to the next piece's start, unless `stop_at_end`.
  std::size_t displayed_tag_text_utf8_ix(std::size_t x, bool stop_at_end) const;
  // Of span `span_ix` and the spans beside it (sharing some of its height),
  // the one whose column holds `x`.
  std::size_t beside(std::size_t span_ix, geometry::Pixels x) const;
  xstd::Range range_between(std::string_view tag_text, std::size_t x, std::string_view separators,
                            std::string_view log_name) const;

  RichTextRangeList tag_text_rich_text_ranges_;
  RichTextRangeList text_rich_text_ranges_;
  SharedList<RichTextSpanLayout> rich_text_span_layouts_;
  SharedList<zuda::element::SpanLink> span_links_;
};

}  // namespace headless::rich_text
