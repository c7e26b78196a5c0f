#pragma once

// The records that markups carry (rich_text_markup.h): what a code block, a
// list, a table and its parts, a box, an image, an embedded object, an audio
// player and a link need to be shown, and RichTextSpanLayout, one laid-out
// span of a document.
//
// Records hold no text of the document except where a field says so (URLs,
// labels, alt text, syntax names); a run's text is found in the source
// through its range. Styles are large, so a record keeps its style once on
// the heap and its copies share it (SharedValue below); markups stay small.
//
// Contents
//   SharedValue         an immutable value shared by the copies of a record
//   CodeBlockTag        a code block: its syntax, its pieces of code, the layout its renderer fills
//   ListTag … TableCellTag
//   DivTag, ImageTag, AudioTag, EmbedTag   the objects embedded HTML makes
//   LinkTag             a link's target and the source range a click on it answers
//   Builders            rich_text_code_block_tag, rich_text_image_tag, rich_text_embed_tag
//   RichTextSpanLayout  a span and the document range it shows

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "headless/rich_text/rich_text_ix.h"
#include "xstd/range.h"
#include "xstd/shared_string.h"
#include "xsystem/xtext/heading_level.h"
#include "zuda/element/element_id.h"
#include "zuda/element/span.h"
#include "zuda/components/image_style.h"
#include "zuda/style/style.h"
#include "zuda/util/debug_formatter.h"

namespace headless::rich_text {

using xsystem::xtext::HeadingLevel;

// ---- SharedValue --------------------------------------------------------------

// A value kept once on the heap and shared by the copies of its record. It is
// replaced, never changed in place; a default one shares one process-wide
// default value.
template <typename T>
class SharedValue {
 public:
  SharedValue() : value_(default_value()) {}
  SharedValue(T value) : value_(std::make_shared<const T>(std::move(value))) {}

  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_.get(); }

  friend bool operator==(const SharedValue& a, const SharedValue& b)
    requires std::equality_comparable<T>
  {
    return a.value_ == b.value_ || *a.value_ == *b.value_;
  }

 private:
  static const std::shared_ptr<const T>& default_value() {
    static const std::shared_ptr<const T> value = std::make_shared<const T>();
    return value;
  }

  std::shared_ptr<const T> value_;
};

// ---- Blocks -------------------------------------------------------------------

// A table column's alignment, one per column.
enum class ColumnAlignment : std::uint8_t { None, Left, Center, Right };

// Front matter fenced by lines of "---" (YamlStyle) or "+++" (PlusesStyle).
enum class MetadataBlockStyle : std::uint8_t { YamlStyle, PlusesStyle };

// A code block. Its code is made of pieces of the source, one per stretch of
// lines that lie together in it: a block inside a list item or a block quote
// leaves the indentation and the "> " of its lines out of its pieces. Each
// piece is a range in both index spaces, and the pieces follow each other in
// rich text; `text_rich_text_range` runs from the first piece's start to the
// last one's end (an empty range at `rich_text_ix` while there is none).
class CodeBlockTag {
 public:
  CodeBlockTag(std::optional<xstd::SharedString> syntax_name, RichTextIx rich_text_ix,
               RichTextRange text_rich_text_range);

  // A fenced block's whole info string ("rust ignore"), empty for a bare
  // fence; none for an indented block.
  std::optional<xstd::SharedString> syntax_name;
  RichTextIx rich_text_ix;
  // Filled by whoever lays the code out; its copies share it. Not part of
  // the document: it takes no part in comparisons.
  zuda::element::SpanLayout span_layout;

  const RichTextRange& text_rich_text_range() const { return text_rich_text_range_; }
  const std::vector<RichTextRange>& pieces() const { return pieces_; }

  // Adds the next piece: it joins the last one when it starts where that one
  // ends in the source.
  void add_piece_(RichTextRange piece);

  // The code: the pieces' source text joined, less one line feed at the end.
  std::string code_text(std::string_view tag_text) const;

  friend bool operator==(const CodeBlockTag& a, const CodeBlockTag& b) {
    return a.syntax_name == b.syntax_name && a.rich_text_ix == b.rich_text_ix &&
           a.text_rich_text_range_ == b.text_rich_text_range_ && a.pieces_ == b.pieces_;
  }

 private:
  RichTextRange text_rich_text_range_;
  std::vector<RichTextRange> pieces_;
};

struct ListTag {
  std::size_t list_level = 0;  // 0 for an outermost list
  // An ordered list's first number; none for a bullet list.
  std::optional<std::uint64_t> start_ix;
  RichTextIx rich_text_ix;

  friend bool operator==(const ListTag&, const ListTag&) = default;
};

struct TableTag {
  std::vector<ColumnAlignment> column_alignments;
  // The body rows, or 1 for a table with a head only.
  std::size_t row_count = 0;
  RichTextIx rich_text_ix;

  std::size_t column_count() const { return column_alignments.size(); }

  friend bool operator==(const TableTag&, const TableTag&) = default;
};

struct TableHeadTag {
  RichTextIx rich_text_ix;
  std::size_t head_ix = 0;  // 0 for the table's first head

  friend bool operator==(const TableHeadTag&, const TableHeadTag&) = default;
};

struct TableRowTag {
  RichTextIx rich_text_ix;
  std::size_t row_ix = 0;  // 0 for the first body row

  friend bool operator==(const TableRowTag&, const TableRowTag&) = default;
};

// Head cells and the first body row's cells all have row 0.
struct TableCellTag {
  RichTextIx rich_text_ix;
  std::size_t row_ix = 0;
  std::size_t column_ix = 0;  // 0 for the first cell of its row or head

  friend bool operator==(const TableCellTag&, const TableCellTag&) = default;
};

// ---- Embedded objects -----------------------------------------------------------

// A box ("div") and the style its class attribute gives it.
struct DivTag {
  RichTextIx rich_text_ix;
  SharedValue<zuda::style::StyleRefinement> style;
  std::optional<xstd::SharedString> class_attribute;

  friend bool operator==(const DivTag&, const DivTag&) = default;
};

// An image, from Markdown or an "img" element. The address is kept as
// written: whether it may load is the image renderer's decision.
struct ImageTag {
  xstd::SharedString url;
  std::optional<xstd::SharedString> title;
  std::optional<xstd::SharedString> alt_text;
  RichTextIx rich_text_ix;
  SharedValue<zuda::style::StyleRefinement> style;
  // Only the fit and grey are set here; the loading and fallback elements
  // are the renderer's, and comparisons leave them out.
  SharedValue<zuda::components::ImageStyle> image_style;
  std::optional<xstd::SharedString> class_attribute;

  friend bool operator==(const ImageTag& a, const ImageTag& b) {
    return a.url == b.url && a.title == b.title && a.alt_text == b.alt_text && a.rich_text_ix == b.rich_text_ix &&
           a.style == b.style && a.image_style->object_fit == b.image_style->object_fit &&
           a.image_style->grayscale == b.image_style->grayscale && a.class_attribute == b.class_attribute;
  }
};

struct AudioTag {
  std::vector<xstd::SharedString> tracks;
  RichTextIx rich_text_ix;

  friend bool operator==(const AudioTag&, const AudioTag&) = default;
};

// An "embed" element: an object of a MIME type at an address kept as written.
struct EmbedTag {
  RichTextIx rich_text_ix;
  std::optional<xstd::SharedString> name;
  xstd::SharedString url;
  std::optional<xstd::SharedString> mime_type;
  SharedValue<zuda::style::StyleRefinement> style;

  friend bool operator==(const EmbedTag&, const EmbedTag&) = default;
};

// ---- Links ------------------------------------------------------------------------

// A link. `utf8_range` is the tag-text range of its visible text, from its
// first piece to its last (empty while it has none): a click there opens
// `url`. `element_id` is the integer id of the link's start in the tag text,
// unique within a document.
struct LinkTag {
  zuda::element::ElementId element_id;
  xstd::SharedString url;
  std::optional<xstd::SharedString> title;
  xstd::Range utf8_range;
  RichTextIx rich_text_ix;

  friend bool operator==(const LinkTag&, const LinkTag&) = default;
};

// ---- Builders -----------------------------------------------------------------------

// A code block with no pieces yet and a new, empty span layout.
CodeBlockTag rich_text_code_block_tag(std::optional<xstd::SharedString> syntax_name, RichTextIx rich_text_ix,
                                      RichTextRange text_rich_text_range);
// An image with no alt text, no class and default styles.
ImageTag rich_text_image_tag(xstd::SharedString url, std::optional<xstd::SharedString> title,
                             RichTextIx rich_text_ix);
// An embedded object with no name, no MIME type and the default style.
EmbedTag rich_text_embed_tag(xstd::SharedString url, RichTextIx rich_text_ix);

// ---- RichTextSpanLayout ---------------------------------------------------------------

// A stretch of a span whose shown text is not its rich text byte for byte:
// a decoded reference ("&amp;", five rich bytes, shows "&"), a formula
// (shown, with no rich bytes), a hard break's line feed or a rich byte that
// shows nothing. Offsets are from the span's start in each space.
struct ShownStretch {
  std::size_t shown_start = 0;
  std::size_t shown_size = 0;
  std::size_t rich_start = 0;
  std::size_t rich_size = 0;
  friend bool operator==(const ShownStretch&, const ShownStretch&) = default;
};

// One span a rich text laid out and the part of the document it shows: byte
// 0 of the span's text is rich-text offset `rich_text_range.start`, and the
// two advance together outside the stretches, which are in order.
struct RichTextSpanLayout {
  // Takes another share of `span_layout`.
  RichTextSpanLayout(const zuda::element::SpanLayout& span_layout, RichTextRange rich_text_range,
                     std::vector<ShownStretch> stretches = {})
      : span_layout(span_layout), rich_text_range(rich_text_range), stretches(std::move(stretches)) {}

  // The rich offset, from the span's start, of shown offset `shown`: a
  // point inside a stretch lands on its start.
  std::size_t rich_from_shown(std::size_t shown) const;
  // The shown offset of rich offset `rich`, both from the span's start: a
  // point inside a stretch goes to its end, its start stays at its start.
  std::size_t shown_from_rich(std::size_t rich) const;

  zuda::element::SpanLayout span_layout;
  RichTextRange rich_text_range;
  std::vector<ShownStretch> stretches;
};

}  // namespace headless::rich_text

// Debug forms, as the fields are declared: "ListTag { list_level: 0, start_ix: Some(3), rich_text_ix: (0, 0) }".
#define HEADLESS_RICH_TEXT_DEBUG_FORM(Type)                                                                      \
  template <>                                                                                                      \
  struct fmt::formatter<headless::rich_text::Type> : zuda::util::DebugFormatter {                                 \
    fmt::format_context::iterator format(const headless::rich_text::Type& value, fmt::format_context& ctx) const; \
  };
HEADLESS_RICH_TEXT_DEBUG_FORM(ColumnAlignment)
HEADLESS_RICH_TEXT_DEBUG_FORM(MetadataBlockStyle)
HEADLESS_RICH_TEXT_DEBUG_FORM(CodeBlockTag)
HEADLESS_RICH_TEXT_DEBUG_FORM(ListTag)
HEADLESS_RICH_TEXT_DEBUG_FORM(TableTag)
HEADLESS_RICH_TEXT_DEBUG_FORM(TableHeadTag)
HEADLESS_RICH_TEXT_DEBUG_FORM(TableRowTag)
HEADLESS_RICH_TEXT_DEBUG_FORM(TableCellTag)
HEADLESS_RICH_TEXT_DEBUG_FORM(DivTag)
HEADLESS_RICH_TEXT_DEBUG_FORM(ImageTag)
HEADLESS_RICH_TEXT_DEBUG_FORM(AudioTag)
HEADLESS_RICH_TEXT_DEBUG_FORM(EmbedTag)
HEADLESS_RICH_TEXT_DEBUG_FORM(LinkTag)
HEADLESS_RICH_TEXT_DEBUG_FORM(RichTextSpanLayout)
#undef HEADLESS_RICH_TEXT_DEBUG_FORM
