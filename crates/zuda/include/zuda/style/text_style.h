#pragma once

// TextStyle: how a run of text looks and wraps, every field resolved.
// TextStyleRefinement: the same fields, each optional.
//
// Text styles are never built field by field in place: every element's Style
// carries a text refinement, and the window's effective text style is
// TextStyle's default refined by each refinement on its text-style stack, in
// order. Refining takes every field the refinement sets; a field it leaves
// unset keeps its value. An optional field (background colour, underline,
// strikethrough, overflow, clamp, wrap) can be set by a refinement but never
// cleared by one.
//
// The default look of all text: the system interface font at 1 rem, weight
// 400, black, with a line height of the golden ratio (1.618034) times the
// font size, wrapping at white space, aligned left.
//
// Font families, features and fallbacks are shared: copying a style takes
// new references, never copies of the text.
//
// Debug forms: "TextStyle { … }" with all 16 fields in declaration order;
// "TextStyleRefinement { … }" with the set fields only, ending in ", .. }"
// when any field is unset.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include <fmt/core.h>

#include "color/hsla.h"
#include "geometry/absolute_length.h"
#include "geometry/definite_length.h"
#include "geometry/pixels.h"
#include "geometry/rems.h"
#include "xstd/shared_string.h"
#include "zuda/font/font.h"
#include "zuda/style/span_style.h"
#include "zuda/style/text_decoration.h"
#include "zuda/util/debug_formatter.h"

namespace zuda::style {

// Whether lines break at white space (Normal) or only at line breaks (Nowrap).
enum class WhiteSpace : std::uint8_t { Normal, Nowrap };

enum class TextAlign : std::uint8_t { Left, Center, Right };

// Where a word longer than its line may break: nowhere but at white space
// (WrapNormal), between any two characters (WrapAnywhere), or inside a word
// only when it fits no line by itself (WrapBreakWord).
enum class OverflowWrap : std::uint8_t { WrapNormal, WrapAnywhere, WrapBreakWord };

// How text that does not fit is cut. There is one kind, truncation: the text
// is cut and `ellipsis` appended ("…" from the builders).
struct TextOverflow {
  xstd::SharedString ellipsis;

  static TextOverflow truncate(xstd::SharedString ellipsis) { return {std::move(ellipsis)}; }

  friend bool operator==(const TextOverflow&, const TextOverflow&) = default;
};

struct TextStyleRefinement {
  std::optional<color::Hsla> color;
  std::optional<xstd::SharedString> font_family;
  std::optional<font::FontFeatures> font_features;
  std::optional<font::FontFallbacks> font_fallbacks;
  std::optional<geometry::AbsoluteLength> font_size;
  std::optional<geometry::DefiniteLength> line_height;
  std::optional<font::FontWeight> font_weight;
  std::optional<font::FontStyle> font_style;
  std::optional<color::Hsla> background_color;
  std::optional<UnderlineStyle> underline;
  std::optional<StrikethroughStyle> strikethrough;
  std::optional<WhiteSpace> white_space;
  std::optional<TextAlign> text_align;
  std::optional<TextOverflow> text_overflow;
  std::optional<std::size_t> line_clamp;
  std::optional<OverflowWrap> overflow_wrap;

  // Every field `other` sets replaces this one's.
  void refine(const TextStyleRefinement& other);

  // True when no field is set.
  bool is_empty() const;

  friend bool operator==(const TextStyleRefinement&, const TextStyleRefinement&) = default;
};

struct TextStyle {
  color::Hsla color = color::black();
  xstd::SharedString font_family = ".SystemUIFont";
  font::FontFeatures font_features;
  std::optional<font::FontFallbacks> font_fallbacks;
  geometry::AbsoluteLength font_size = geometry::Rems(1.0f);
  geometry::DefiniteLength line_height = geometry::phi();  // a fraction: of the font size
  font::FontWeight font_weight;
  font::FontStyle font_style = font::FontStyle::Normal;
  std::optional<color::Hsla> background_color;
  std::optional<UnderlineStyle> underline;
  std::optional<StrikethroughStyle> strikethrough;
  WhiteSpace white_space = WhiteSpace::Normal;
  TextAlign text_align = TextAlign::Left;
  std::optional<TextOverflow> text_overflow;
  std::optional<std::size_t> line_clamp;  // at most this many lines
  std::optional<OverflowWrap> overflow_wrap;

  // Every field the refinement sets replaces this style's.
  void refine(const TextStyleRefinement& refinement);

  // Refined by the refinement when there is one.
  TextStyle refine_text_style_option(const std::optional<TextStyleRefinement>& refinement) &&;

  // The line height in whole pixels, halves rounded away from zero: a
  // fraction of the font size in pixels (rems times `rem_size`), or the
  // absolute line height.
  geometry::Pixels line_height_in_pixels(geometry::Pixels rem_size) const;

  // The span style that reproduces this style: family, weight, size, line
  // height, colour and style set; background, underline and strikethrough as
  // they are; no fade.
  SpanStyle to_span_style() const;

  // Applies one run's span style: weight, style, family and size replace
  // this style's when set; a span colour is laid over this style's colour
  // (Hsla::blend, so this colour's alpha stays); a fade-out then fades the
  // colour; background, underline and strikethrough replace this style's
  // when set. The span's line height is not applied.
  TextStyle& refine_span_style_(const SpanStyle& span);

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

}  // namespace zuda::style

template <>
struct fmt::formatter<zuda::style::WhiteSpace> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(zuda::style::WhiteSpace value, fmt::format_context& ctx) const;
};

template <>
struct fmt::formatter<zuda::style::TextAlign> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(zuda::style::TextAlign value, fmt::format_context& ctx) const;
};

template <>
struct fmt::formatter<zuda::style::OverflowWrap> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(zuda::style::OverflowWrap value, fmt::format_context& ctx) const;
};

// "Truncate(\"…\")".
template <>
struct fmt::formatter<zuda::style::TextOverflow> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::style::TextOverflow& overflow, fmt::format_context& ctx) const;
};

template <>
struct fmt::formatter<zuda::style::TextStyle> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::style::TextStyle& style, fmt::format_context& ctx) const;
};

template <>
struct fmt::formatter<zuda::style::TextStyleRefinement> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::style::TextStyleRefinement& refinement,
                                       fmt::format_context& ctx) const;
};
