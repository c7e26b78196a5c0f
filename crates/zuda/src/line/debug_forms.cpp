// The debug forms of the line records.

#include <optional>

#include "line/debug_list.h"
#include "util/debug_record.h"
#include "zuda/line/span_element_layout.h"
#include "zuda/line/font_range.h"
#include "zuda/line/line_box.h"
#include "zuda/line/line_cache_key.h"
#include "zuda/line/line_style_run.h"
#include "zuda/line/position_height.h"
#include "zuda/line/segment.h"

using zuda::line::detail::debug_list;
using zuda::util::DebugRecord;
using zuda::util::FormatIterator;

// finish() closes the record and gives the iterator after the written text, which fmt needs back
// to go on writing behind it.
FormatIterator fmt::formatter<zuda::line::SpanElementLayout>::format(const zuda::line::SpanElementLayout& layout,
                                                                        fmt::format_context& ctx) const {
  return DebugRecord(ctx.out(), "SpanElementLayout")
      .field("bounds", layout.bounds)
      .field("utf8_ix", layout.utf8_ix)
      .finish();
}

// A range doesn't hold its start: it begins at the byte where the lengths before it add up to, so
// after lengths 5 and 7 the third range starts at byte 12. Read the printed list in order to place
// one.
FormatIterator fmt::formatter<zuda::line::FontRange>::format(const zuda::line::FontRange& range,
                                                             fmt::format_context& ctx) const {
  return DebugRecord(ctx.out(), "FontRange")
      .field("len", range.len)
      .field("font_id", range.font_id)
      .field("font_size", range.font_size)
      .field("line_height", range.line_height)
      .finish();
}

FormatIterator fmt::formatter<zuda::line::LineStyleRun>::format(const zuda::line::LineStyleRun& run,
                                                                fmt::format_context& ctx) const {
  return DebugRecord(ctx.out(), "LineStyleRun")
      .field("color", run.color)
      .field("len", run.len)
      .field("strikethrough", run.strikethrough)
      .field("underline", run.underline)
      .field("background_color", run.background_color)
      .finish();
}

// x is kept as a double, since it runs along the whole line rather than from the row's start. It
// goes through Pixels here to print like the other lengths, so two positions far along a long line
// that differ by very little may print alike.
FormatIterator fmt::formatter<zuda::line::Segment>::format(const zuda::line::Segment& segment,
                                                           fmt::format_context& ctx) const {
  return DebugRecord(ctx.out(), "Segment")
      .field("line_item_ix", segment.line_item_ix)
      .field("glyph_ix", segment.glyph_ix)
      .field("utf8_ix", segment.utf8_ix)
      .field("len", segment.len)
      .field("x", geometry::Pixels::from_f64(segment.x))
      .field("top", segment.top)
      .field("height", segment.height)
      .field("width", segment.width)
      .finish();
}

FormatIterator fmt::formatter<zuda::line::PositionHeight>::format(const zuda::line::PositionHeight& value,
                                                                  fmt::format_context& ctx) const {
  return DebugRecord(ctx.out(), "PositionHeight")
      .field("position", value.position)
      .field("height", value.height)
      .finish();
}

// Writes counts instead of the segments themselves, which keeps the form short however long the
// line is. segment_len is the number of segments, not a length in bytes: a line wrapped into three
// rows prints 3.
FormatIterator fmt::formatter<zuda::line::LineBox>::format(const zuda::line::LineBox& line_box,
                                                           fmt::format_context& ctx) const {
  return DebugRecord(ctx.out(), "LineBox")
      .field("len", line_box.len())
      .field("segment_len", line_box.segment_count())
      .field("utf8_ix", line_box.utf8_ix)
      .finish();
}

// The items of both lists are written by the formatters for FontRange and SpanElementLayout above,
// so a change to those changes this form too.
FormatIterator fmt::formatter<zuda::line::LineCacheKey>::format(const zuda::line::LineCacheKey& key,
                                                                fmt::format_context& ctx) const {
  // Stays empty when the key has no layouts, which keeps that case apart from a list with no
  // items, written as "[]". The list borrows the key's items, which is fine as the key outlives
  // this call.
  std::optional<zuda::line::detail::DebugList<zuda::line::SpanElementLayout>> span_element_layouts;
  if (key.span_element_layouts) span_element_layouts = debug_list(*key.span_element_layouts);
  // The text is written quoted and escaped, so a quote or line break in it can't be taken for the
  // end of the field.
  return DebugRecord(ctx.out(), "LineCacheKey")
      .field("text", zuda::line::detail::DebugText{key.text})
      .field("font_runs", debug_list(key.font_runs))
      .field("span_element_layouts", span_element_layouts)
      .field("wrap_width", key.wrap_width)
      .field("line_clamp", key.line_clamp)
      .field("overflow_wrap", key.overflow_wrap)
      .field("settles_in_view", key.settles_in_view)
      .finish();
}
