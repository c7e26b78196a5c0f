/*
 * Supplies the kit's menu item and the two menu roots, which differ in where the menu opens and in
 * what kind of item it holds.
 */
#include "lomira_ui/components/menu.h"

#include <utility>

#include "lomira_ui/components/kit_look.h"
#include "lomira_ui/components/popper_root.h"
#include "radix_themes/components/menu/menu_item.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace lomira_ui::components {

zuda::element::AnyElement MenuItem::render(zuda::window::Window&, zuda::app::App& app) {
  headless::menu::MenuItemState state = take_state();
  // Menu items have no quillet look here, so that variant ends in xlog::fatal instead of an empty
  // item.
  require_radix_skin(app);
  return zuda::element::into_any_element(radix_themes::components::menu::menu_item_from_state(std::move(state)));
}

MenuItem menu_item_stateful(std::size_t index) {
  MenuItem item;
  // The index becomes the element id, so items of one menu need different indexes to be told
  // apart.
  item.interactivity().element_id = zuda::element::ElementId(index);
  return item;
}

headless::popper::PopperRoot<MenuContent<MenuItem>> dropdown_menu_root(std::string_view id) {
  return anchored_popper_root<MenuContent<MenuItem>>(id, headless::popper::popper_anchor_trigger());
}

headless::popper::PopperRoot<MenuContent<headless::menu::MenuItem>> context_menu_root(std::string_view id) {
  // Anchored at a position instead of at the trigger, and filled with headless items rather than
  // the kit's MenuItem.
  return anchored_popper_root<MenuContent<headless::menu::MenuItem>>(id, headless::popper::popper_anchor_position());
}

}  // namespace lomira_ui::components
