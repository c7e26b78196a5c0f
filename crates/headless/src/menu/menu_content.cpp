/*
 * Sets menu padding, corner radii and key bindings from a two-way split: size 0 is small, and any
 * other size takes the larger values. The style functions change the refinement they are given and
 * return it, so they can be chained.
 */
#include "headless/menu/menu_content.h"

namespace headless::menu {

zuda::style::StyleRefinement refine_menu_content_geometry(zuda::style::StyleRefinement style, MenuSize size,
                                                          const std::array<geometry::AbsoluteLength, 2>& spacing,
                                                          const std::array<geometry::AbsoluteLength, 4>& radii) {
  const bool small = size.value == 0;
  style.padding = geometry::EdgesRefinement<geometry::DefiniteLength>::all(spacing[small ? 0 : 1]);
  style.corner_radii = geometry::CornersRefinement<geometry::AbsoluteLength>::all(radii[small ? 2 : 3]);
  return style;
}

zuda::style::StyleRefinement refine_menu_content_top_section_geometry(
    zuda::style::StyleRefinement style, MenuSize size, const std::array<geometry::AbsoluteLength, 2>& spacing) {
  const geometry::AbsoluteLength s = spacing[size.value == 0 ? 0 : 1];
  // Negated in its own unit, so 0.25 rem becomes -0.25 rem; any kind other than Rems is treated as
  // pixels.
  const geometry::AbsoluteLength minus_s =
      s.kind() == geometry::LengthKind::Rems ? geometry::AbsoluteLength(geometry::Rems(-s.number()))
                                             : geometry::AbsoluteLength(geometry::px(-s.number()));
  style.padding.bottom = geometry::DefiniteLength(s);
  style.margin.bottom = geometry::Length(s);
  // The negative side margins cancel the menu content's padding when both functions get the same
  // spacing and size, letting the section reach the content's side edges.
  style.margin.left = geometry::Length(minus_s);
  style.margin.right = geometry::Length(minus_s);
  return style;
}

std::vector<zuda::keymap::KeyBinding> key_bindings() {
  return popper::list_key_bindings(MenuActions{}, kMenuContentKeyContext);
}

void init(zuda::app::App& app) { app.add_key_bindings(key_bindings()); }

}  // namespace headless::menu
