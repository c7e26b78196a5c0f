/*
 * Keeps the application's menus in owned form and numbers their actions, so that an entry can be
 * found again by its tag. set_menus converts the menus, then tag_items walks them depth first and
 * records a tag and key equivalent for each action. choose and validate look the tag up through
 * action_of and pass the action to their callback.
 */
#include "zuda/platform/app_menus.h"

#include "xstd/overloaded.h"
#include "zuda/keymap/keymap.h"

namespace zuda::platform {

using menu::Menu;
using menu::OwnedMenu;
using menu::OwnedMenuItem;

std::optional<keyboard::KeybindingKeystroke> menu_key_equivalent(const action::Action& action,
                                                                 const keymap::Keymap& keymap) {
  const keymap::KeyBinding* binding = keymap.menu_shortcut(action);
  // A binding of several keystrokes in a row has no single key equivalent, so it counts as none.
  if (binding == nullptr || binding->keystrokes().size() != 1) return std::nullopt;
  return binding->keystrokes().front();
}

void AppMenus::set_menus(std::vector<Menu> menus, const keymap::Keymap& keymap) {
  std::vector<OwnedMenu> owned;
  owned.reserve(menus.size());
  for (Menu& menu : menus) owned.push_back(std::move(menu).owned());
  entries_.clear();
  for (const OwnedMenu& menu : owned) tag_items(menu.items, keymap);
  menus_ = std::move(owned);
}

void AppMenus::tag_items(std::span<const OwnedMenuItem> items, const keymap::Keymap& keymap) {
  for (const OwnedMenuItem& item : items) {
    std::visit(xstd::Overloaded{
                   [&](const OwnedMenuItem::Submenu& submenu) { tag_items(submenu.menu.items, keymap); },
                   [&](const OwnedMenuItem::Action& entry) {
                     // The tag is read before the push below, so it equals the index the clone is
                     // about to get.
                     entries_.push_back({actions_.size(), menu_key_equivalent(*entry.action, keymap)});
                     actions_.push_back(entry.action->boxed_clone());
                   },
                   [](const auto&) {},
               },
               item.kind());
  }
}

action::BoxedAction AppMenus::action_of(std::size_t tag) const {
  return tag < actions_.size() ? actions_[tag]->boxed_clone() : nullptr;
}

void AppMenus::choose(std::size_t tag) {
  if (!action_.has_value()) return;
  if (const action::BoxedAction action = action_of(tag)) action_.call(*action);
}

bool AppMenus::validate(std::size_t tag) {
  if (!validate_.has_value()) return false;
  const action::BoxedAction action = action_of(tag);
  // An unknown tag, or a call that yields no value, leaves the entry disabled.
  return action && validate_.call(*action).value_or(false);
}

}  // namespace zuda::platform
