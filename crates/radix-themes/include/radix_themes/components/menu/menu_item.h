#pragma once

// MenuItem: the radix menu item, an element component over a MenuItemState.
// When it is laid out it reads the radix Theme global, takes its state out
// (once: a second render stops with "take, backtrace=") and renders the
// headless menu item with the radix row and text as its style and the
// focused look of its variant (xstyle.h) as its focused style. It sets no
// disabled look: a disabled menu item only stops taking clicks.

#include <utility>

#include "headless/menu/menu_item.h"
#include "zuda/Forward.h"

namespace radix_themes::components::menu {

class MenuItem : public headless::menu::MenuItemComponent<MenuItem> {
 public:
  using MenuItemComponent::MenuItemComponent;

  headless::menu::MenuItem render(zuda::window::Window& window, zuda::app::App& app);
};

inline MenuItem menu_item_from_state(headless::menu::MenuItemState state) { return MenuItem(std::move(state)); }

}  // namespace radix_themes::components::menu
