#pragma once

// The radix look of menus and select lists: their panels, top sections and
// separators, and their items. "s n" is step n of the space scale, "r n" of
// the radius scale; gray is the theme's gray.
//
// Panels (menu and select alike): padding s1, corners r3 at size 0; padding
// s2, corners r4 at sizes 1 and 2; the solid panel colour; shadow level 5.
// Top section: it reaches through the panel's side padding (negative side
// margins of s, a bottom padding and margin of s; s is s1 at size 0, s2
// above). Separators: 1 px of gray a6 with vertical margins s2; a menu's
// side margins s2 (s3 at size 2); a select's right margin s2 (s3 from size
// 1 on) and a left margin that also clears the check slot: s2 + s4 at size
// 0, s3 + s5 above.
//
// Items: a row centred across, packed to the start, the item's radius (else
// the theme's, resolved against r2) on every corner; height s5, s6, s7 and
// side padding s2, s3, s4 by size 0, 1, 2 and above, taken from the item's
// space scale (its scaling, else the theme's). A select item has no left
// padding (the check slot stands there) and a right padding of s4, s5, s6.
// Text: font and line-height steps 1, 2, 3 by size, gray a12.
//
// Focused and disabled items, by menu variant (a select variant converts:
// its 1 is the menu's 0, anything else the menu's 1):
//
//   variant 0     focused: step 9 of the item's colour behind contrast text
//   other         focused: a4 of the item's colour behind a11 text
//   any           disabled: gray a8 text

#include <array>
#include <optional>

#include "geometry/pixels.h"
#include "headless/menu/menu_content.h"
#include "headless/menu/menu_item.h"
#include "headless/select/select_content.h"
#include "headless/select/select_item.h"
#include "headless/skin/list_skin.h"
#include "radix_themes/xtheme/color.h"
#include "radix_themes/xtheme/theme.h"
#include "radix_themes/xtheme/theme_polychromy.h"
#include "zuda/Forward.h"
#include "zuda/style/style.h"

namespace radix_themes::components::menu {

using headless::menu::MenuItemState;
using headless::menu::MenuSize;
using headless::menu::MenuVariant;
using headless::select::SelectItemState;
using headless::select::SelectSize;
using headless::select::SelectVariant;
using zuda::style::StyleRefinement;

// ---- Panels ----------------------------------------------------------------------

struct MenuContentSkin {
  StyleRefinement refine_menu_content_geometry(StyleRefinement style, MenuSize size, const xtheme::Theme& theme) const;
  StyleRefinement refine_menu_content_polychromy(StyleRefinement style, MenuSize size,
                                                 const xtheme::Theme& theme) const;
  StyleRefinement refine_menu_separator_geometry(StyleRefinement style, MenuSize size,
                                                 const xtheme::Theme& theme) const;
  StyleRefinement refine_menu_separator_polychromy(StyleRefinement style, MenuSize size,
                                                   const xtheme::Theme& theme) const;
};
static_assert(headless::menu::MenuContentGeometry<MenuContentSkin, xtheme::Theme>);
static_assert(headless::menu::MenuContentPolychromy<MenuContentSkin, xtheme::Theme>);
static_assert(headless::menu::MenuSeparatorGeometry<MenuContentSkin, xtheme::Theme>);
static_assert(headless::menu::MenuSeparatorPolychromy<MenuContentSkin, xtheme::Theme>);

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

// The three styles a list skin writes into a menu or a select of `size`.
headless::skin::ListStyles list_styles(MenuSize size, const xtheme::Theme& theme);
headless::skin::ListStyles list_styles(SelectSize size, const xtheme::Theme& theme);

// ---- Items -----------------------------------------------------------------------

struct MenuItemSkin {
  StyleRefinement refine_menu_item_geometry(StyleRefinement style, const MenuItemState& state,
                                            const xtheme::Theme& theme) const;
  StyleRefinement refine_menu_item_typography(StyleRefinement style, const MenuItemState& state,
                                              const xtheme::Theme& theme) const;
};
static_assert(headless::menu::MenuItemGeometry<MenuItemSkin, xtheme::Theme>);
static_assert(headless::menu::MenuItemTypography<MenuItemSkin, xtheme::Theme>);

struct SelectItemSkin {
  StyleRefinement refine_select_item_geometry(StyleRefinement style, const SelectItemState& state,
                                              const xtheme::Theme& theme) const;
  StyleRefinement refine_select_item_typography(StyleRefinement style, const SelectItemState& state,
                                                const xtheme::Theme& theme) const;
};
static_assert(headless::select::SelectItemGeometry<SelectItemSkin, xtheme::Theme>);
static_assert(headless::select::SelectItemTypography<SelectItemSkin, xtheme::Theme>);

// The item row of `size` from `spacing` (a space scale), with `radius` on
// every corner.
StyleRefinement refine_menu_item_geometry(StyleRefinement style, MenuSize size,
                                          const std::array<geometry::Pixels, 9>& spacing, geometry::Pixels radius);

// The focused and disabled looks; `color` and `role` are the item's own
// colour settings (bytes, as the item states store them).
StyleRefinement refine_menu_item_focused_polychromy(StyleRefinement style, std::uint8_t color, std::uint8_t role,
                                                    MenuVariant variant, const xtheme::ThemePolychromy& polychromy);
StyleRefinement refine_menu_item_focused_polychromy(StyleRefinement style, std::uint8_t color, std::uint8_t role,
                                                    SelectVariant variant, const xtheme::ThemePolychromy& polychromy);
StyleRefinement refine_menu_item_focused_typography(StyleRefinement style, std::uint8_t color, std::uint8_t role,
                                                    MenuVariant variant, const xtheme::ThemePolychromy& polychromy);
StyleRefinement refine_menu_item_focused_typography(StyleRefinement style, std::uint8_t color, std::uint8_t role,
                                                    SelectVariant variant, const xtheme::ThemePolychromy& polychromy);
StyleRefinement refine_menu_item_disabled_typography(StyleRefinement style, const xtheme::ThemePolychromy& polychromy);

// The text of a menu item of `state`'s size in the radix Theme global: for
// text that stands where items would (the model picker's empty state).
StyleRefinement menu_item_typography_style(const MenuItemState& state, const zuda::app::App& app);

}  // namespace radix_themes::components::menu
