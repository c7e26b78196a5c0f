/*
 * Layers partial text styles and inline span styles onto text styles, and writes the debug forms
 * of the text records. Refinements go through the shared field list, where a set field simply
 * replaces the target's. Spans are handled field by field instead, because their colour is blended
 * into the current one and may then be faded. The debug forms of the full and the partial style
 * walk the same list, but only the partial one leaves fields out.
 */
#include "zuda/style/text_style.h"

#include <string_view>
#include <utility>

#include "style/refine_field.h"
#include "style/text_style_fields.h"
#include "util/debug_record.h"
#include "zuda/style/span_style.h"
#include "zuda/style/text_decoration.h"

namespace zuda::style {

// A field set in both takes the value from other; a field unset in other is left as it was, so
// refining never unsets anything.
void TextStyleRefinement::refine(const TextStyleRefinement& other) {
  detail::for_each_text_style_field([&](std::string_view, auto, auto member) {
    detail::refine_field(this->*member, other.*member);
  });
}

// Every field of the refinement must be an optional for this to compile. Style::text_style relies
// on the answer to choose between null and a pointer. The visitor cannot stop the walk, so the
// flag is combined with each field and stays false once one is set.
bool TextStyleRefinement::is_empty() const {
  bool empty = true;
  detail::for_each_text_style_field([&](std::string_view, auto, auto member) {
    empty = empty && !(this->*member).has_value();
  });
  return empty;
}

// The colour is replaced outright here, whereas refine_span_style_ blends it. Fields that are
// optional in the full style too, such as the underline, can be replaced but not cleared.
void TextStyle::refine(const TextStyleRefinement& refinement) {
  detail::for_each_text_style_field([&](std::string_view, auto style_member, auto refinement_member) {
    detail::refine_field(this->*style_member, refinement.*refinement_member);
  });
}

// Consumes this style, and without a refinement hands it back unchanged.
TextStyle TextStyle::refine_text_style_option(const std::optional<TextStyleRefinement>& refinement) && {
  if (refinement) refine(*refinement);
  return std::move(*this);
}

// The line height is resolved against the font size and the rem size together, then rounded, so
// lines are spaced by whole pixels.
geometry::Pixels TextStyle::line_height_in_pixels(geometry::Pixels rem_size) const {
  return line_height.to_pixels(font_size, rem_size).round();
}

// Takes the fields a span can carry and drops those that concern the whole paragraph, such as
// alignment and wrapping. The span's fade_out stays unset, since a text style holds no separate
// fade.
SpanStyle TextStyle::to_span_style() const {
  SpanStyle span;
  span.font_family = font_family;
  span.font_size = font_size;
  span.font_weight = font_weight;
  span.font_style = font_style;
  span.line_height = line_height;
  span.color = color;
  span.background_color = background_color;
  span.underline = underline;
  span.strikethrough = strikethrough;
  return span;
}

// Changes this style in place and returns it for chaining. Unset span fields leave the style's
// values alone.
TextStyle& TextStyle::refine_span_style_(const SpanStyle& span) {
  if (span.font_weight) font_weight = *span.font_weight;
  if (span.font_style) font_style = *span.font_style;
  if (span.font_family) font_family = *span.font_family;
  if (span.font_size) font_size = *span.font_size;
  // Blending has to come before fading: with both set, the fade acts on the blended colour. In the
  // other order the span's colour would be laid over an already faded one.
  if (span.color) color = color.blend(*span.color);
  if (span.fade_out) color = color.fade_out(*span.fade_out);
  // Background, underline and strikethrough are optional in the style as well, so the whole
  // optional is copied. The test keeps an unset span field from clearing them.
  if (span.background_color) background_color = span.background_color;
  if (span.underline) underline = span.underline;
  if (span.strikethrough) strikethrough = span.strikethrough;
  return *this;
}

}  // namespace zuda::style

namespace {

using zuda::util::DebugRecord;
using zuda::util::FormatIterator;
using zuda::util::write_text;

// These three tables are indexed by the enumerators' values, so a new enumerator needs its name at
// the matching position. Nothing checks the lengths at compile time.
constexpr std::string_view kWhiteSpaceNames[] = {"Normal", "Nowrap"};
constexpr std::string_view kTextAlignNames[] = {"Left", "Center", "Right"};
constexpr std::string_view kOverflowWrapNames[] = {"WrapNormal", "WrapAnywhere", "WrapBreakWord"};

}  // namespace

FormatIterator fmt::formatter<zuda::style::WhiteSpace>::format(zuda::style::WhiteSpace value,
                                                               fmt::format_context& ctx) const {
  return write_text(ctx.out(), kWhiteSpaceNames[static_cast<std::size_t>(value)]);
}

FormatIterator fmt::formatter<zuda::style::TextAlign>::format(zuda::style::TextAlign value,
                                                              fmt::format_context& ctx) const {
  return write_text(ctx.out(), kTextAlignNames[static_cast<std::size_t>(value)]);
}

FormatIterator fmt::formatter<zuda::style::OverflowWrap>::format(zuda::style::OverflowWrap value,
                                                                 fmt::format_context& ctx) const {
  return write_text(ctx.out(), kOverflowWrapNames[static_cast<std::size_t>(value)]);
}

FormatIterator fmt::formatter<zuda::style::TextOverflow>::format(const zuda::style::TextOverflow& overflow,
                                                                 fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "Truncate({:?})", overflow.ellipsis);
}

FormatIterator fmt::formatter<zuda::style::UnderlineStyle>::format(const zuda::style::UnderlineStyle& underline,
                                                                   fmt::format_context& ctx) const {
  return DebugRecord(ctx.out(), "UnderlineStyle")
      .field("thickness", underline.thickness)
      .field("color", underline.color)
      .field("wavy", underline.wavy)
      .finish();
}

FormatIterator fmt::formatter<zuda::style::StrikethroughStyle>::format(
    const zuda::style::StrikethroughStyle& strikethrough, fmt::format_context& ctx) const {
  return DebugRecord(ctx.out(), "StrikethroughStyle")
      .field("thickness", strikethrough.thickness)
      .field("color", strikethrough.color)
      .finish();
}

// Unset fields are printed too, so the record always ends with finish, unlike that of
// TextStyleRefinement.
FormatIterator fmt::formatter<zuda::style::SpanStyle>::format(const zuda::style::SpanStyle& style,
                                                              fmt::format_context& ctx) const {
  return DebugRecord(ctx.out(), "SpanStyle")
      .field("font_family", style.font_family)
      .field("font_size", style.font_size)
      .field("font_weight", style.font_weight)
      .field("font_style", style.font_style)
      .field("line_height", style.line_height)
      .field("color", style.color)
      .field("background_color", style.background_color)
      .field("underline", style.underline)
      .field("strikethrough", style.strikethrough)
      .field("fade_out", style.fade_out)
      .finish();
}

FormatIterator fmt::formatter<zuda::style::SpanStyleRun>::format(const zuda::style::SpanStyleRun& run,
                                                                 fmt::format_context& ctx) const {
  return DebugRecord(ctx.out(), "SpanStyleRun").field("len", run.len).field("span_style", run.span_style).finish();
}

FormatIterator fmt::formatter<zuda::style::TextStyle>::format(const zuda::style::TextStyle& style,
                                                              fmt::format_context& ctx) const {
  DebugRecord record(ctx.out(), "TextStyle");
  // Uses the full style's member pointer, the second argument, and ignores the refinement's.
  zuda::style::detail::for_each_text_style_field(
      [&](std::string_view name, auto member, auto) { record.field(name, style.*member); });
  return record.finish();
}

FormatIterator fmt::formatter<zuda::style::TextStyleRefinement>::format(
    const zuda::style::TextStyleRefinement& refinement, fmt::format_context& ctx) const {
  DebugRecord record(ctx.out(), "TextStyleRefinement");
  bool every_field_set = true;
  zuda::style::detail::for_each_text_style_field([&](std::string_view name, auto, auto member) {
    const auto& value = refinement.*member;
    if (value) {
      record.field(name, value);
    } else {
      // One unset field is enough to pick the non-exhaustive ending, which marks the output as
      // partial.
      every_field_set = false;
    }
  });
  return every_field_set ? record.finish() : record.finish_non_exhaustive();
}
