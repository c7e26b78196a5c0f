/*
 * Layers partial styles onto a full style or onto another partial one, works out the overflow clip
 * of a style and writes debug forms. Refining goes through refine_into, which walks the shared
 * field list and copies over what the refinement sets. The refining methods differ in one point,
 * fixed at compile time: nested text is either replaced whole or merged field by field. Those
 * qualified for rvalues consume the object and return it; the others change it in place.
 */
#include "zuda/style/style.h"

#include <concepts>
#include <string_view>
#include <type_traits>
#include <utility>

#include "style/refine_field.h"
#include "style/style_fields.h"
#include "util/debug_record.h"

namespace zuda::style {
namespace {

// Take a target whose text sets a colour and a refinement whose text sets only a font size.
// Replace leaves just the font size; Merge leaves both.
enum class TextRule {
  Replace,  // rule 1
  Merge,    // rule 2
};

void merge_text(TextStyleRefinement& target, const std::optional<TextStyleRefinement>& text) {
  if (text) target.refine(*text);
}

void merge_text(std::optional<TextStyleRefinement>& target, const std::optional<TextStyleRefinement>& text) {
  if (!text) return;
  if (target) {
    target->refine(*text);
  } else {
    // With no text to merge into, the incoming one is taken whole.
    target = text;
  }
}

// Refines a Style or a StyleRefinement with `refinement`, field by field in
// declaration order.
template <TextRule text_rule, typename Target>
void refine_into(Target& target, const StyleRefinement& refinement) {
  detail::for_each_style_field([&](std::string_view, auto style_member, auto refinement_member) {
    // The two member pointers belong to different classes, so the unused branch must be discarded
    // at compile time; with a run-time test this would not compile.
    auto& field = [&]() -> auto& {
      if constexpr (std::same_as<Target, Style>) {
        return target.*style_member;
      } else {
        return target.*refinement_member;
      }
    }();
    const auto& value = refinement.*refinement_member;
    // The test is on the field's type, not its name. merge_text has no overload for other fields,
    // so they take the ordinary path under either rule.
    if constexpr (text_rule == TextRule::Merge &&
                  std::same_as<std::remove_cvref_t<decltype(value)>, std::optional<TextStyleRefinement>>) {
      merge_text(field, value);
    } else {
      detail::refine_field(field, value);
    }
  });
}

}  // namespace

void detail::refine_merging_text(StyleRefinement& target, const StyleRefinement& refinement) {
  refine_into<TextRule::Merge>(target, refinement);
}

// ---- Style ---------------------------------------------------------------------

void Style::refine(const StyleRefinement& refinement) { refine_into<TextRule::Replace>(*this, refinement); }

// Unlike refine, this keeps the text fields that the refinement leaves unset.
Style& Style::refine_style_(const StyleRefinement& refinement) {
  refine_into<TextRule::Merge>(*this, refinement);
  return *this;
}

// The pointer aims into this Style and must not outlive it. Null means that no text field is set.
const TextStyleRefinement* Style::text_style() const { return text.is_empty() ? nullptr : &text; }

std::optional<hitbox::ContentMask> Style::overflow_mask(const geometry::Bounds<geometry::Pixels>& bounds,
                                                        geometry::Pixels rem_size) const {
  const bool clips_x = overflow.x != Overflow::Visible;
  const bool clips_y = overflow.y != Overflow::Visible;
  if (!clips_x && !clips_y) return std::nullopt;

  using geometry::Pixels;
  Pixels left = bounds.origin.x;
  Pixels top = bounds.origin.y;
  Pixels right = left + bounds.size.width;
  Pixels bottom = top + bounds.size.height;
  Pixels inner_left = left, inner_top = top, inner_right = right, inner_bottom = bottom;
  // Widths count only when the border would show: with an unset or transparent colour the inner
  // edges stay on the outer ones, whatever border_widths holds.
  if (border_color && !border_color->is_transparent()) {
    const geometry::Edges<Pixels> widths = border_widths.to_pixels(rem_size);
    inner_left = left + widths.left;
    inner_right = right - widths.right;
    inner_top = top + widths.top;
    inner_bottom = bottom - widths.bottom;
  }

  // With one axis clipping, the border inset goes to the other axis.
  if (clips_x && clips_y) {
    // A box 100 wide at x 10 with 2-pixel borders gives edges 12 and 108, so a mask 96 wide.
    left = inner_left, right = inner_right, top = inner_top, bottom = inner_bottom;
  } else if (clips_x) {
    top = inner_top, bottom = inner_bottom;
  } else {
    left = inner_left, right = inner_right;
  }
  return hitbox::ContentMask{{{left, top}, {right - left, bottom - top}}};
}

// ---- StyleRefinement -----------------------------------------------------------

void StyleRefinement::refine(const StyleRefinement& other) { refine_into<TextRule::Replace>(*this, other); }

StyleRefinement StyleRefinement::refine_style(const StyleRefinement& other) && {
  refine(other);
  return std::move(*this);
}

StyleRefinement StyleRefinement::refine_style_option(const std::optional<StyleRefinement>& other) && {
  if (other) refine(*other);
  return std::move(*this);
}

// Text is merged here but replaced in refine_style_option, so swapping one for the other can drop
// text fields.
StyleRefinement& StyleRefinement::refine_style_option_(const std::optional<StyleRefinement>& other) {
  if (other) refine_into<TextRule::Merge>(*this, *other);
  return *this;
}

StyleRefinement& StyleRefinement::on_style_(const StyleCallback& callback) {
  if (callback) (*callback)(*this);
  return *this;
}

}  // namespace zuda::style

namespace {

using zuda::util::DebugRecord;
using zuda::util::FormatIterator;
using zuda::util::write_text;

}  // namespace

FormatIterator fmt::formatter<zuda::style::Visibility>::format(zuda::style::Visibility value,
                                                               fmt::format_context& ctx) const {
  return write_text(ctx.out(), value == zuda::style::Visibility::Hidden ? "Hidden" : "Visible");
}

FormatIterator fmt::formatter<zuda::style::BorderStyle>::format(zuda::style::BorderStyle value,
                                                                fmt::format_context& ctx) const {
  return write_text(ctx.out(), value == zuda::style::BorderStyle::Dashed ? "Dashed" : "Solid");
}

FormatIterator fmt::formatter<zuda::style::StyleRefinement>::format(const zuda::style::StyleRefinement& refinement,
                                                                    fmt::format_context& ctx) const {
  DebugRecord record(ctx.out(), "StyleRefinement");
  bool every_field_set = true;
  zuda::style::detail::for_each_style_field([&](std::string_view name, auto, auto member) {
    const auto& value = refinement.*member;
    // A text that is present counts as set even if none of its own fields is.
    if (zuda::style::detail::is_set(value)) {
      record.field(name, value);
    } else {
      every_field_set = false;
    }
  });
  return every_field_set ? record.finish() : record.finish_non_exhaustive();
}
