/*
 * Builds the panel and separator styles of the select list from the theme. For each of the two,
 * list_styles runs the geometry refinement on an empty style and feeds the result to the
 * polychromy refinement, which adds the colours. The methods that leave the size unnamed do not
 * depend on it, but keep the parameter because the header's static_asserts check the skin against
 * the headless concepts.
 */
#include "quillet_ui/components/select/select_content.h"

#include <utility>

#include "color/hsla.h"
#include "geometry/absolute_length.h"
#include "geometry/definite_length.h"
#include "geometry/length.h"
#include "geometry/pixels.h"
#include "zuda/style/box_shadow.h"

namespace quillet_ui::components::select {

namespace {

using geometry::AbsoluteLength;
using geometry::px;

// A black shadow at alpha 0.1 that is shifted just vertically; the arguments are in px.
zuda::style::BoxShadow drop(float y, float blur, float spread) {
  return zuda::style::BoxShadow{.blur_radius = px(blur), .color = color::Hsla{0.0f, 0.0f, 0.0f, 0.1f},
                                .inset = false, .offset = {px(0.0f), px(y)}, .spread_radius = px(spread)};
}

}  // namespace

StyleRefinement SelectContentSkin::refine_select_content_geometry(StyleRefinement style, SelectSize size,
                                                                  const xtheme::Theme& theme) const {
  // At normal density this is 8 px from size 2 up and 4 px below; at density 0 it is 7 and 3.5 px.
  style.padding = geometry::EdgesRefinement<geometry::DefiniteLength>::all(
      theme.space_scale()[size.value >= 2 ? 1 : 0]);
  // 6 px at size 0 and 8 px above; unlike the padding, corners do not follow the density.
  style.corner_radii = geometry::CornersRefinement<geometry::AbsoluteLength>::all(
      theme.radius_scale()[size.value == 0 ? 2 : 3]);
  style.border_widths = geometry::EdgesRefinement<geometry::AbsoluteLength>::all(px(1.0f));
  return style;
}

StyleRefinement SelectContentSkin::refine_select_content_polychromy(StyleRefinement style, SelectSize,
                                                                    const xtheme::Theme& theme) const {
  style.background = theme.theme_polychromy().popover();
  style.border_color = theme.theme_polychromy().muted();
  style.box_shadow = zuda::style::BoxShadows{drop(4, 6, -1), drop(2, 4, -2)};
  return style;
}

StyleRefinement SelectContentSkin::refine_select_separator_geometry(StyleRefinement style, SelectSize,
                                                                    const xtheme::Theme& theme) const {
  // At normal density the margins are 4 px above and below and -4 px at the sides, which offsets
  // the 4 px panel padding of sizes 0 and 1. Taking both from the space scale keeps them matched
  // at density 0.
  const geometry::Pixels s1 = theme.space_scale()[0];
  style.size.height = geometry::Length(AbsoluteLength(px(1.0f)));
  style.margin.top = geometry::Length(AbsoluteLength(s1));
  style.margin.bottom = geometry::Length(AbsoluteLength(s1));
  style.margin.left = geometry::Length(AbsoluteLength(-s1));
  style.margin.right = geometry::Length(AbsoluteLength(-s1));
  return style;
}

StyleRefinement SelectContentSkin::refine_select_separator_polychromy(StyleRefinement style, SelectSize,
                                                                      const xtheme::Theme& theme) const {
  // The line is a filled box 1 px high, so its colour is a background and not a border colour.
  style.background = theme.theme_polychromy().muted();
  return style;
}

headless::skin::ListStyles list_styles(SelectSize size, const xtheme::Theme& theme) {
  const SelectContentSkin skin;
  return headless::skin::ListStyles{
      .panel =
          skin.refine_select_content_polychromy(skin.refine_select_content_geometry({}, size, theme), size, theme),
      .top_section = std::nullopt,
      .separator = skin.refine_select_separator_polychromy(skin.refine_select_separator_geometry({}, size, theme),
                                                           size, theme),
  };
}

}  // namespace quillet_ui::components::select
