#pragma once

// SpanStyle: the style of one run of rich text, every field optional; an
// unset field leaves the span's base text style as it is
// (TextStyle::refine_span_style_ applies one). SpanStyleRun: one styled
// stretch of a span's text, its length in UTF-8 bytes and its optional
// style. Spans, the rich text builder and the text system share both.
//
// Debug forms: the record form of a SpanStyle with every field;
// "SpanStyleRun { len: 5, span_style: None }".

#include <cstddef>
#include <optional>

#include <fmt/core.h>

#include "color/hsla.h"
#include "geometry/absolute_length.h"
#include "geometry/definite_length.h"
#include "xstd/shared_string.h"
#include "zuda/font/font.h"
#include "zuda/style/text_decoration.h"
#include "zuda/util/debug_formatter.h"

namespace zuda::style {

struct SpanStyle {
  std::optional<xstd::SharedString> font_family;
  std::optional<geometry::AbsoluteLength> font_size;
  std::optional<font::FontWeight> font_weight;
  std::optional<font::FontStyle> font_style;
  std::optional<geometry::DefiniteLength> line_height;
  std::optional<color::Hsla> color;  // laid over the base colour with its own alpha
  std::optional<color::Hsla> background_color;
  std::optional<UnderlineStyle> underline;
  std::optional<StrikethroughStyle> strikethrough;
  std::optional<float> fade_out;  // fades the resulting colour out by this fraction

  friend bool operator==(const SpanStyle&, const SpanStyle&) = default;
};

struct SpanStyleRun {
  std::optional<SpanStyle> span_style;  // none: the span's base text style
  std::size_t len = 0;

  friend bool operator==(const SpanStyleRun&, const SpanStyleRun&) = default;
};

}  // namespace zuda::style

template <>
struct fmt::formatter<zuda::style::SpanStyle> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::style::SpanStyle& style, fmt::format_context& ctx) const;
};

template <>
struct fmt::formatter<zuda::style::SpanStyleRun> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::style::SpanStyleRun& run, fmt::format_context& ctx) const;
};
