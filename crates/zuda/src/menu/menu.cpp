/*
 * Turns a menu tree into its owned form by consuming it. Menu::owned and MenuItem::owned call each
 * other through submenus, so nested menus are converted depth first and keep their order. Menu and
 * system menu titles go through shared(), while an action's name becomes a string of its own and
 * its action object is moved, not cloned.
 */
#include "zuda/menu/menu.h"

#include <iterator>

#include "xstd/overloaded.h"

namespace zuda::menu {
namespace {

// The shared form of a title: a shared one is reused, a static one copied.
xstd::SharedString shared(const xstd::SharedString& title) {
  return title.is_shared() ? title : xstd::SharedString(title.view());
}

}  // namespace

Menu Menu::extend_items(std::vector<MenuItem> more) && {
  extend_items_(std::move(more));
  return std::move(*this);
}

Menu& Menu::extend_items_(std::vector<MenuItem> more) {
  items.insert(items.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  return *this;
}

OwnedMenu Menu::owned() && {
  OwnedMenu result{shared(name), {}};
  result.items.reserve(items.size());
  for (MenuItem& item : items) result.items.push_back(std::move(item).owned());
  return result;
}

OwnedMenuItem MenuItem::owned() && {
  // The alternatives are taken by non-const reference so that submenus and actions can be moved
  // out of kind_; an item can therefore be converted only once.
  return std::visit(xstd::Overloaded{
                        [](Separator&) { return OwnedMenuItem(OwnedMenuItem::Separator{}); },
                        [](Submenu& submenu) {
                          return OwnedMenuItem(OwnedMenuItem::Submenu{std::move(submenu.menu).owned()});
                        },
                        [](SystemMenu& system) {
                          return OwnedMenuItem(OwnedMenuItem::SystemMenu{shared(system.name)});
                        },
                        [](Action& item) {
                          return OwnedMenuItem(
                              OwnedMenuItem::Action(item.name.to_string(), std::move(item.action), item.os_action));
                        },
                    },
                    kind_);
}

}  // namespace zuda::menu
