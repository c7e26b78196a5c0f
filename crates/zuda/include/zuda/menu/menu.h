#pragma once

// Menus the application hands to the platform's menu bar. The application
// builds Menu values; the platform keeps them in owned form (OwnedMenu), in
// which every menu title is held shared, so copies of the menu bar are cheap.
// Action items carry the action they dispatch; the platform looks their key
// equivalents up in the keymap.
//
// On Linux there is no global menu bar: the platform keeps the menus and shows
// nothing, and the commands stay reachable through their key bindings.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "xstd/shared_string.h"
#include "zuda/action/action.h"

namespace zuda::menu {

class MenuItem;
class OwnedMenuItem;
struct OwnedMenu;

// A standard edit command the platform hands to the focused native text
// field instead of dispatching the item's action.
enum class OsAction : std::uint8_t { Cut, Copy, Paste, SelectAll };

// A top-level menu or a submenu: a title and its items.
struct Menu {
  xstd::SharedString name;
  std::vector<MenuItem> items;

  // Appends `items`, in order.
  Menu extend_items(std::vector<MenuItem> more) &&;
  Menu& extend_items_(std::vector<MenuItem> more);

  // The owned form; a static title is copied into a shared buffer.
  OwnedMenu owned() &&;
};

// An action item in either form: a MenuItem's title is a SharedString, an
// OwnedMenuItem's a plain string. Copies clone the action (boxed_clone), so menus can be written as lists.
template <typename Title>
struct MenuAction {
  Title name;
  action::BoxedAction action;
  std::optional<OsAction> os_action;

  MenuAction(Title name, action::BoxedAction action, std::optional<OsAction> os_action)
      : name(std::move(name)), action(std::move(action)), os_action(os_action) {}
  MenuAction(const MenuAction& other)
      : name(other.name), action(other.action->boxed_clone()), os_action(other.os_action) {}
  MenuAction& operator=(const MenuAction& other) {
    if (this != &other) *this = MenuAction(other);
    return *this;
  }
  MenuAction(MenuAction&&) noexcept = default;
  MenuAction& operator=(MenuAction&&) noexcept = default;
};

class MenuItem {
 public:
  struct Separator {};
  struct Submenu {
    Menu menu;
  };
  // An item with an empty native submenu the system fills (the services menu).
  struct SystemMenu {
    xstd::SharedString name;
  };
  using Action = MenuAction<xstd::SharedString>;
  using Kind = std::variant<Separator, Submenu, SystemMenu, Action>;

  static MenuItem separator() { return MenuItem(Separator{}); }
  static MenuItem submenu(Menu menu) { return MenuItem(Submenu{std::move(menu)}); }
  static MenuItem system_menu(xstd::SharedString name) { return MenuItem(SystemMenu{std::move(name)}); }
  template <action::ActionType A>
  static MenuItem action(xstd::SharedString name, A action, std::optional<OsAction> os_action = std::nullopt) {
    return MenuItem(Action{std::move(name), std::make_unique<A>(std::move(action)), os_action});
  }

  explicit MenuItem(Kind kind) : kind_(std::move(kind)) {}

  const Kind& kind() const { return kind_; }

  // The owned form; the action moves over, it is not cloned.
  OwnedMenuItem owned() &&;

 private:
  Kind kind_;
};

// The form the platform keeps. Menu titles are always shared; an action
// item's title is a plain string. Copying clones actions with boxed_clone.
struct OwnedMenu {
  xstd::SharedString name;
  std::vector<OwnedMenuItem> items;
};

class OwnedMenuItem {
 public:
  struct Separator {};
  struct Submenu {
    OwnedMenu menu;
  };
  struct SystemMenu {
    xstd::SharedString name;
  };
  using Action = MenuAction<std::string>;
  using Kind = std::variant<Separator, Submenu, SystemMenu, Action>;

  explicit OwnedMenuItem(Kind kind) : kind_(std::move(kind)) {}

  const Kind& kind() const { return kind_; }

 private:
  Kind kind_;
};

}  // namespace zuda::menu
