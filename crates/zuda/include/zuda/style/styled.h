#pragma once

// Styled<Self> and Stack<Self>: the builder methods through which components
// describe their look.
//
//   Div card = div().stack_v().p_4().rounded_md().bg(theme.surface);
//
// An implementor derives from Styled<itself> (and Stack<itself> for the
// stacking shorthands) and provides one operation, `style`, returning the
// StyleRefinement (zuda/style/style.h) to change in place. Every builder
// writes one or a few fields of that refinement and hands the value back; a
// bare StyleRefinement is its own style, so the builders apply to it too.
//
// Conventions:
// - A builder takes the value and returns it (chained calls move it along);
//   its twin ending in an underscore changes it in place and returns a
//   reference.
// - Spacing numbers are quarter rems: p_1 is 0.25 rem, p_4 1 rem, m_3 0.75
//   rem, fixed_size_8 2 rem.
// - Corner radii: xs 0.125 rem, sm 0.25, md 0.375, lg 0.5, full 9999 px.
// - A shadow preset replaces the whole shadow list.
// - Builders that touch text fields create an empty text refinement first
//   when the style has none.

#include <concepts>
#include <cstddef>
#include <optional>
#include <utility>

#include "color/hsla.h"
#include "geometry/absolute_length.h"
#include "geometry/corners.h"
#include "geometry/definite_length.h"
#include "geometry/edges.h"
#include "geometry/length.h"
#include "geometry/pixels.h"
#include "geometry/rems.h"
#include "xstd/shared_string.h"
#include "xlayout/style.h"
#include "zuda/style/background.h"
#include "zuda/style/box_shadow.h"
#include "zuda/style/text_style.h"

namespace zuda::style {

class StyleRefinement;

namespace detail {

// Rule 2 of the refine rules (zuda/style/style.h) on a refinement.
void refine_merging_text(StyleRefinement& target, const StyleRefinement& refinement);

// A quarter-rem spacing step.
constexpr geometry::Rems quarter_rems(int steps) { return geometry::Rems(static_cast<float>(steps) * 0.25f); }

}  // namespace detail

template <typename Self>
class Styled {
 public:
  // ---- Background and border ----
  template <std::convertible_to<Background> Fill>
  Self bg(Fill&& fill) && { return std::move(bg_(std::forward<Fill>(fill))); }
  template <std::convertible_to<Background> Fill>
  Self& bg_(Fill&& fill) {
    refinement().background = Background(std::forward<Fill>(fill));
    return self();
  }

  Self border_0() && { return std::move(border_0_()); }
  Self& border_0_() { return set_border_widths(geometry::px_0()); }
  Self border_1() && { return std::move(border_1_()); }
  Self& border_1_() { return set_border_widths(geometry::px_1()); }

  // ---- Size and position ----

  // Exactly 2 rem square, through the minimum and maximum sizes; `size`
  // stays unset.
  Self fixed_size_8() && { return std::move(fixed_size_8_()); }
  Self& fixed_size_8_() {
    const geometry::Length side = detail::quarter_rems(8);
    auto& sizes = refinement();
    sizes.min_size.width = sizes.min_size.height = side;
    sizes.max_size.width = sizes.max_size.height = side;
    return self();
  }

  // The parent's full width.
  Self w_full() && { return std::move(w_full_()); }
  Self& w_full_() {
    refinement().size.width = geometry::Length(geometry::relative(1.0f));
    return self();
  }
  // The parent's full width and height.
  Self size_full() && { return std::move(size_full_()); }
  Self& size_full_() {
    refinement().size.width = refinement().size.height = geometry::Length(geometry::relative(1.0f));
    return self();
  }

  Self inset_0() && { return std::move(inset_0_()); }
  Self& inset_0_() {
    refinement().inset = geometry::EdgesRefinement<geometry::Length>::all(geometry::px_0());
    return self();
  }
  // Pinned to the bottom edge at full width; the top is left unset.
  Self inset_b() && { return std::move(inset_b_()); }
  Self& inset_b_() {
    auto& inset = refinement().inset;
    inset.left = inset.right = inset.bottom = geometry::Length(geometry::px_0());
    return self();
  }
  // Pinned to the right edge at full height; the left is left unset.
  Self inset_r() && { return std::move(inset_r_()); }
  Self& inset_r_() {
    auto& inset = refinement().inset;
    inset.top = inset.right = inset.bottom = geometry::Length(geometry::px_0());
    return self();
  }

  // ---- Spacing ----
  Self p_1() && { return std::move(p_1_()); }
  Self& p_1_() { return set_padding(1); }
  Self p_2() && { return std::move(p_2_()); }
  Self& p_2_() { return set_padding(2); }
  Self p_3() && { return std::move(p_3_()); }
  Self& p_3_() { return set_padding(3); }
  Self p_4() && { return std::move(p_4_()); }
  Self& p_4_() { return set_padding(4); }

  Self m_3() && { return std::move(m_3_()); }
  Self& m_3_() {
    refinement().margin = geometry::EdgesRefinement<geometry::Length>::all(detail::quarter_rems(3));
    return self();
  }
  Self mb_4() && { return std::move(mb_4_()); }
  Self& mb_4_() {
    refinement().margin.bottom = geometry::Length(detail::quarter_rems(4));
    return self();
  }

  // ---- Corners ----
  Self rounded(float rems) && { return std::move(rounded_(rems)); }
  Self& rounded_(float rems) { return set_corner_radii(geometry::Rems(rems)); }
  Self rounded_xs() && { return std::move(rounded_xs_()); }
  Self& rounded_xs_() { return set_corner_radii(geometry::Rems(0.125f)); }
  Self rounded_sm() && { return std::move(rounded_sm_()); }
  Self& rounded_sm_() { return set_corner_radii(geometry::Rems(0.25f)); }
  Self rounded_md() && { return std::move(rounded_md_()); }
  Self& rounded_md_() { return set_corner_radii(geometry::Rems(0.375f)); }
  Self rounded_lg() && { return std::move(rounded_lg_()); }
  Self& rounded_lg_() { return set_corner_radii(geometry::Rems(0.5f)); }
  Self rounded_full() && { return std::move(rounded_full_()); }
  Self& rounded_full_() { return set_corner_radii(geometry::px(9999.0f)); }

  // ---- Shadows ----

  // One soft 2 px shadow, 1 px down.
  Self shadow_xs() && { return std::move(shadow_xs_()); }
  Self& shadow_xs_() {
    refinement().box_shadow = BoxShadows{
        shadow(2.0f, 0.05f, 1.0f, 0.0f),
    };
    return self();
  }
  // Two shadows: 6 px blur 4 px down, and 4 px blur 2 px down, both
  // pulled in by their negative spread.
  Self shadow_md() && { return std::move(shadow_md_()); }
  Self& shadow_md_() {
    refinement().box_shadow = BoxShadows{
        shadow(6.0f, 0.1f, 4.0f, -1.0f),
        shadow(4.0f, 0.1f, 2.0f, -2.0f),
    };
    return self();
  }

  // ---- Text ----
  Self font_family(xstd::SharedString family) && { return std::move(font_family_(std::move(family))); }
  Self& font_family_(xstd::SharedString family) {
    text_refinement().font_family = std::move(family);
    return self();
  }

  Self whitespace_nowrap() && { return std::move(whitespace_nowrap_()); }
  Self& whitespace_nowrap_() {
    text_refinement().white_space = WhiteSpace::Nowrap;
    return self();
  }

  // Cut overflowing text and append "…".
  Self text_ellipsis() && { return std::move(text_ellipsis_()); }
  Self& text_ellipsis_() {
    text_refinement().text_overflow = TextOverflow::truncate("\u2026");
    return self();
  }

  // At most `lines` lines of text, overflow hidden on both axes.
  Self line_clamp(std::size_t lines) && { return std::move(line_clamp_(lines)); }
  Self& line_clamp_(std::size_t lines) {
    text_refinement().line_clamp = lines;
    return hide_overflow();
  }

  // One line, cut with "…": overflow hidden on both axes, no wrapping, then
  // the ellipsis.
  Self truncate() && { return std::move(truncate_()); }
  Self& truncate_() {
    hide_overflow();
    whitespace_nowrap_();
    return text_ellipsis_();
  }

  // ---- Refinement ----

  // Merges `other` into the style with rule 2: its text is merged
  // field by field.
  Self& refine_style_(const StyleRefinement& other) {
    detail::refine_merging_text(refinement(), other);
    return self();
  }

  friend constexpr bool operator==(const Styled&, const Styled&) = default;

 private:
  Self& self() noexcept {
    static_assert(std::derived_from<Self, Styled>, "Self must derive from Styled<Self>");
    return static_cast<Self&>(*this);
  }
  auto& refinement() { return self().style(); }

  // The style's text refinement, created empty when unset.
  auto& text_refinement() {
    auto& text = refinement().text;
    if (!text) text.emplace();
    return *text;
  }

  Self& set_border_widths(geometry::AbsoluteLength width) {
    refinement().border_widths = geometry::EdgesRefinement<geometry::AbsoluteLength>::all(width);
    return self();
  }
  Self& set_padding(int quarter_rems) {
    refinement().padding = geometry::EdgesRefinement<geometry::DefiniteLength>::all(detail::quarter_rems(quarter_rems));
    return self();
  }
  Self& set_corner_radii(geometry::AbsoluteLength radius) {
    refinement().corner_radii = geometry::CornersRefinement<geometry::AbsoluteLength>::all(radius);
    return self();
  }
  Self& hide_overflow() {
    auto& overflow = refinement().overflow;
    overflow.x = overflow.y = xlayout::Overflow::Hidden;
    return self();
  }

  // A black shadow, not inset, offset straight down.
  static BoxShadow shadow(float blur, float alpha, float offset_y, float spread) {
    return {geometry::px(blur), color::hsla(0.0f, 0.0f, 0.0f, alpha), false,
            {geometry::px_0(), geometry::px(offset_y)}, geometry::px(spread)};
  }
};

template <typename Self>
class Stack {
 public:
  // A centred row: flex, row, items and content centred.
  Self stack_h() && { return std::move(stack_h_()); }
  Self& stack_h_() { return stack_(xlayout::FlexDirection::Row); }
  // A centred column.
  Self stack_v() && { return std::move(stack_v_()); }
  Self& stack_v_() { return stack_(xlayout::FlexDirection::Column); }

  friend constexpr bool operator==(const Stack&, const Stack&) = default;

 private:
  Self& self() noexcept {
    static_assert(std::derived_from<Self, Stack>, "Self must derive from Stack<Self>");
    return static_cast<Self&>(*this);
  }

  Self& stack_(xlayout::FlexDirection direction) {
    auto& refinement = self().style();
    refinement.display = xlayout::Display::Flex;
    refinement.flex_direction = direction;
    refinement.align_items = xlayout::AlignItems::Center;
    refinement.justify_content = xlayout::AlignContent::Center;
    return self();
  }
};

}  // namespace zuda::style
