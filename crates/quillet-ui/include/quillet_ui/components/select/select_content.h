#pragma once

// SelectContent<T>: the quillet skin entity of a headless select list over
// items of type T (headless/skin/list_skin.h): at every render it writes the
// quillet panel and separator styles for the list's size (the list's
// top-section style stays as it is) and stands the list in its place.
//
// Panel: padding s1 at sizes 0 and 1, s2 at size 2 (the theme's space scale,
// by its density); corners r3 at size 0, r4 above; the `popover` colour
// inside a 1 px `muted` border; two black shadows at alpha 0.1, (0, 4) blur
// 6 spread -1 and (0, 2) blur 4 spread -2. Separators: 1 px of `muted`,
// margins s1 above and below and -s1 at the sides (the full panel width).

#include <string_view>
#include <utility>

#include "headless/select/select_content.h"
#include "headless/select/select_item.h"
#include "headless/skin/list_skin.h"
#include "quillet_ui/xtheme/theme.h"
#include "zuda/entity/entity.h"
#include "zuda/style/style.h"

namespace quillet_ui::components::select {

using headless::select::SelectSize;
using zuda::style::StyleRefinement;

struct SelectContentSkin {
  StyleRefinement refine_select_content_geometry(StyleRefinement style, SelectSize size,
                                                 const xtheme::Theme& theme) const;
  StyleRefinement refine_select_content_polychromy(StyleRefinement style, SelectSize size,
                                                   const xtheme::Theme& theme) const;
  StyleRefinement refine_select_separator_geometry(StyleRefinement style, SelectSize size,
                                                   const xtheme::Theme& theme) const;
  StyleRefinement refine_select_separator_polychromy(StyleRefinement style, SelectSize size,
                                                     const xtheme::Theme& theme) const;
};
static_assert(headless::select::SelectContentGeometry<SelectContentSkin, xtheme::Theme>);
static_assert(headless::select::SelectContentPolychromy<SelectContentSkin, xtheme::Theme>);
static_assert(headless::select::SelectSeparatorGeometry<SelectContentSkin, xtheme::Theme>);
static_assert(headless::select::SelectSeparatorPolychromy<SelectContentSkin, xtheme::Theme>);

// The panel and separator styles; no top-section style.
headless::skin::ListStyles list_styles(SelectSize size, const xtheme::Theme& theme);

struct SelectContentLook {
  static constexpr std::string_view type_name = "quillet_ui::components::select::select_content::SelectContent";
  using Theme = xtheme::Theme;
  static headless::skin::ListStyles styles(SelectSize size, const Theme& theme) { return list_styles(size, theme); }
};

template <typename T>
using SelectContent = headless::skin::ListSkin<headless::select::SelectContent<T>, SelectContentLook>;

template <typename T>
zuda::entity::Entity<SelectContent<T>> select_content_entity_from_entity(
    zuda::entity::Entity<headless::select::SelectContent<T>> content, zuda::app::App& app) {
  return headless::skin::list_skin_entity_from_entity<SelectContent<T>>(std::move(content), app);
}

}  // namespace quillet_ui::components::select
