/*
 * Covers two ways a menu changes form: adding items, and turning a menu into its owned form. The
 * owned-form test consumes a nested menu and follows its titles, actions and system actions down
 * into the submenu. The last test copies an owned item and shows that the action inside is
 * duplicated, not shared between the two copies.
 */
#include <gtest/gtest.h>

#include "zuda/menu/menu.h"

namespace menu_test_actions {
ZUDA_ACTIONS(menu_test, About, Copy)
}

namespace zuda::menu {
namespace {

using menu_test_actions::About;
using menu_test_actions::Copy;

TEST(Menu, ExtendItemsAppendsInOrder) {
  Menu menu = Menu{"Edit", {}}.extend_items({MenuItem::action("Copy", Copy{}, OsAction::Copy)});
  // Appends to the named menu in place, while the call above works on a temporary and returns the
  // result. One item plus these two gives the three checked below.
  menu.extend_items_({MenuItem::separator(), MenuItem::system_menu("Services")});
  ASSERT_EQ(menu.items.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<MenuItem::Action>(menu.items[0].kind()));
  EXPECT_TRUE(std::holds_alternative<MenuItem::Separator>(menu.items[1].kind()));
  EXPECT_TRUE(std::holds_alternative<MenuItem::SystemMenu>(menu.items[2].kind()));
}

TEST(Menu, OwnedFormSharesEveryMenuTitle) {
  Menu app_menu{"Lomira",
                {MenuItem::action("About", About{}), MenuItem::separator(), MenuItem::system_menu("Services"),
                 MenuItem::submenu(Menu{"Edit", {MenuItem::action("Copy", Copy{}, OsAction::Copy)}})}};
  // Checked before the conversion, so that a shared name afterwards can only come from owned().
  ASSERT_FALSE(app_menu.name.is_shared());

  const OwnedMenu owned = std::move(app_menu).owned();
  EXPECT_EQ(owned.name, "Lomira");
  EXPECT_TRUE(owned.name.is_shared());
  ASSERT_EQ(owned.items.size(), 4u);

  const auto& about = std::get<OwnedMenuItem::Action>(owned.items[0].kind());
  EXPECT_EQ(about.name, "About");
  EXPECT_TRUE(about.action->is<About>());
  EXPECT_EQ(about.os_action, std::nullopt);

  EXPECT_TRUE(std::holds_alternative<OwnedMenuItem::Separator>(owned.items[1].kind()));
  const auto& services = std::get<OwnedMenuItem::SystemMenu>(owned.items[2].kind());
  EXPECT_EQ(services.name, "Services");
  EXPECT_TRUE(services.name.is_shared());

  const auto& edit = std::get<OwnedMenuItem::Submenu>(owned.items[3].kind()).menu;
  EXPECT_EQ(edit.name, "Edit");
  EXPECT_TRUE(edit.name.is_shared());
  const auto& copy = std::get<OwnedMenuItem::Action>(edit.items[0].kind());
  EXPECT_EQ(copy.os_action, OsAction::Copy);
}

TEST(Menu, CloningAnOwnedActionItemClonesTheAction) {
  const OwnedMenuItem item = MenuItem::action("Copy", Copy{}, OsAction::Copy).owned();
  const OwnedMenuItem clone = item;  // NOLINT: the copy is the subject
  const auto& source = std::get<OwnedMenuItem::Action>(item.kind());
  const auto& copied = std::get<OwnedMenuItem::Action>(clone.kind());
  // Different pointers together with equal values show a deep copy: each item has its own action
  // object.
  EXPECT_NE(copied.action.get(), source.action.get());
  EXPECT_TRUE(copied.action->partial_eq(*source.action));
  EXPECT_EQ(copied.name, "Copy");
  EXPECT_EQ(copied.os_action, OsAction::Copy);
}

}  // namespace
}  // namespace zuda::menu
