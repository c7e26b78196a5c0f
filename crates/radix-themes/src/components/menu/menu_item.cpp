/*
 * Dresses a menu item for one render: the state is taken out of the builder, the base and focused
 * styles are derived from it and the theme, and all three go to the headless item.
 */
#include "radix_themes/components/menu/menu_item.h"

#include "radix_themes/components/menu/xstyle.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace radix_themes::components::menu {

headless::menu::MenuItem MenuItem::render(zuda::window::Window&, zuda::app::App& app) {
  const xtheme::Theme& theme = app.global<xtheme::Theme>();
  headless::menu::MenuItemState state = take_state();
  const MenuItemSkin skin;
  StyleRefinement base = skin.refine_menu_item_typography(skin.refine_menu_item_geometry({}, state, theme), state, theme);
  const xtheme::ThemePolychromy& polychromy = theme.theme_polychromy();
  StyleRefinement focused = refine_menu_item_focused_typography(
      refine_menu_item_focused_polychromy({}, state.color, state.color_variant, state.variant, polychromy), state.color,
      state.color_variant, state.variant, polychromy);
  // The state is moved only here, because both styles above read its size, colour or variant.
  return headless::menu::MenuItem::new_from_state(std::move(state))
      .set_style(std::move(base))
      .set_focused_style(std::move(focused));
}

}  // namespace radix_themes::components::menu
