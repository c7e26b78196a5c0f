/*
 * Pairs each style field's name with its member pointers in the full and the partial record, and
 * hands the three to a visitor, one call per field. Code that must treat all fields alike passes a
 * generic lambda and picks the pointer for the record it holds, so no field needs handling of its
 * own there. Refining gives the same result in any order, as each call touches a single field; the
 * order shows in the debug form.
 */
#pragma once

// The fields of Style and StyleRefinement in declaration order, the one
// place that order is written down: refining, merging and the debug form
// all walk it. `visit` is called with each field's name and its member in
// both records.

#include <string_view>

#include "zuda/style/style.h"

namespace zuda::style::detail {

// The pointer types change from field to field, so the visitor needs a templated call operator,
// such as a lambda with auto parameters. Its return value is ignored, so a visitor cannot stop the
// walk early. A member added to the records but not listed here still compiles, yet refining and
// the debug form pass over it.
template <typename Visit>
void for_each_style_field(Visit&& visit) {
  using S = Style;
  using R = StyleRefinement;
  visit(std::string_view("display"), &S::display, &R::display);
  visit(std::string_view("visibility"), &S::visibility, &R::visibility);
  visit(std::string_view("overflow"), &S::overflow, &R::overflow);
  visit(std::string_view("scrollbar_width"), &S::scrollbar_width, &R::scrollbar_width);
  visit(std::string_view("allow_concurrent_scroll"), &S::allow_concurrent_scroll, &R::allow_concurrent_scroll);
  visit(std::string_view("restrict_scroll_to_axis"), &S::restrict_scroll_to_axis, &R::restrict_scroll_to_axis);
  visit(std::string_view("position"), &S::position, &R::position);
  visit(std::string_view("inset"), &S::inset, &R::inset);
  // The refinement's width and height are separate optionals, so setting only the width leaves the
  // target's height alone.
  visit(std::string_view("size"), &S::size, &R::size);
  visit(std::string_view("min_size"), &S::min_size, &R::min_size);
  visit(std::string_view("max_size"), &S::max_size, &R::max_size);
  visit(std::string_view("aspect_ratio"), &S::aspect_ratio, &R::aspect_ratio);
  visit(std::string_view("margin"), &S::margin, &R::margin);
  visit(std::string_view("padding"), &S::padding, &R::padding);
  visit(std::string_view("border_widths"), &S::border_widths, &R::border_widths);
  visit(std::string_view("outline_width"), &S::outline_width, &R::outline_width);
  visit(std::string_view("outline_offset"), &S::outline_offset, &R::outline_offset);
  visit(std::string_view("align_items"), &S::align_items, &R::align_items);
  visit(std::string_view("align_self"), &S::align_self, &R::align_self);
  visit(std::string_view("align_content"), &S::align_content, &R::align_content);
  visit(std::string_view("justify_content"), &S::justify_content, &R::justify_content);
  visit(std::string_view("gap"), &S::gap, &R::gap);
  visit(std::string_view("flex_direction"), &S::flex_direction, &R::flex_direction);
  visit(std::string_view("flex_wrap"), &S::flex_wrap, &R::flex_wrap);
  visit(std::string_view("flex_basis"), &S::flex_basis, &R::flex_basis);
  visit(std::string_view("flex_grow"), &S::flex_grow, &R::flex_grow);
  visit(std::string_view("flex_shrink"), &S::flex_shrink, &R::flex_shrink);
  // Optional in the full style too: a refinement can replace a background but has no way to remove
  // one.
  visit(std::string_view("background"), &S::background, &R::background);
  visit(std::string_view("border_color"), &S::border_color, &R::border_color);
  visit(std::string_view("border_style"), &S::border_style, &R::border_style);
  visit(std::string_view("outline_color"), &S::outline_color, &R::outline_color);
  visit(std::string_view("corner_radii"), &S::corner_radii, &R::corner_radii);
  visit(std::string_view("box_shadow"), &S::box_shadow, &R::box_shadow);
  // The one field whose handling depends on the text rule in refine_into.
  visit(std::string_view("text"), &S::text, &R::text);
  visit(std::string_view("mouse_cursor"), &S::mouse_cursor, &R::mouse_cursor);
  visit(std::string_view("opacity"), &S::opacity, &R::opacity);
  visit(std::string_view("grid_cols"), &S::grid_cols, &R::grid_cols);
  visit(std::string_view("grid_rows"), &S::grid_rows, &R::grid_rows);
  visit(std::string_view("grid_location"), &S::grid_location, &R::grid_location);
}

}  // namespace zuda::style::detail
