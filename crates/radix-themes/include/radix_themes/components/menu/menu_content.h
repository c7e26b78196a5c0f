#pragma once

// MenuContent<T>: the radix skin entity of a headless menu over items of
// type T (the kit's menu item or the headless one). At every render it
// writes the radix panel, top-section and separator styles (xstyle.h) for
// the menu's size into the menu and stands the menu in its place; the
// menu's first DismissEvent is emitted again by the skin, the skin's first
// DismissCompletedEvent by the menu (headless/skin/list_skin.h).

#include <string_view>

#include "headless/menu/menu_content.h"
#include "headless/skin/list_skin.h"
#include "radix_themes/components/menu/xstyle.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/entity/entity.h"

namespace radix_themes::components::menu {

struct MenuContentLook {
  static constexpr std::string_view type_name = "radix_themes::components::menu::menu_content::MenuContent";
  using Theme = xtheme::Theme;
  static headless::skin::ListStyles styles(MenuSize size, const Theme& theme) { return list_styles(size, theme); }
};

template <typename T>
using MenuContent = headless::skin::ListSkin<headless::menu::MenuContent<T>, MenuContentLook>;

template <typename T>
zuda::entity::Entity<MenuContent<T>> menu_content_entity_from_entity(
    zuda::entity::Entity<headless::menu::MenuContent<T>> content, zuda::app::App& app) {
  return headless::skin::list_skin_entity_from_entity<MenuContent<T>>(std::move(content), app);
}

}  // namespace radix_themes::components::menu
