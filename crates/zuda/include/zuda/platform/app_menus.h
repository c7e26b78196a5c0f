#pragma once

// AppMenus: the application's menus as a platform without a system menu bar
// keeps them, ready for a menu the window draws itself.
//
// set_menus keeps the menus in owned form and gives every action item a tag:
// the index of its action in a table that only grows. A tag once handed out
// stays valid for the life of the platform, and rebuilding the menus appends
// fresh entries, so tags are never reused. With each item goes the keystroke
// it shows (menu_key_equivalent), judged when the menus are set.
//
// Choosing an item, validating one and opening a menu go to the handlers the
// application stored, each taken out of its slot while it runs (the rule of
// PlatformCallback: a handler stored meanwhile replaces it). The handler gets
// a copy of the item's action, so it may set new menus while it runs. A tag
// outside the table dispatches nothing and validates false; without a
// validation handler every item validates false (shows disabled).
//
// Threads: the main thread only, like the platform that owns it.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "zuda/action/action.h"
#include "zuda/keyboard/keystroke.h"
#include "zuda/menu/menu.h"
#include "zuda/platform/callback_slot.h"

namespace zuda::keymap {
class Keymap;
}

namespace zuda::platform {

// The keystroke a menu item of `action` shows: the binding the keymap's
// menu_shortcut chooses, when it is a single keystroke; none for a longer
// binding or when the action has none.
std::optional<keyboard::KeybindingKeystroke> menu_key_equivalent(const action::Action& action,
                                                                 const keymap::Keymap& keymap);

class AppMenus {
 public:
  // An action item of the current menus.
  struct ActionEntry {
    std::size_t tag = 0;
    std::optional<keyboard::KeybindingKeystroke> key_equivalent;
  };

  // Replaces the menus; tags the action items depth first, in item order,
  // from the end of the table on.
  void set_menus(std::vector<menu::Menu> menus, const keymap::Keymap& keymap);
  // None before the first set_menus.
  const std::optional<std::vector<menu::OwnedMenu>>& menus() const { return menus_; }
  // The action items of the current menus, in the order they were tagged.
  std::span<const ActionEntry> action_entries() const { return entries_; }

  void on_action(std::move_only_function<void(const action::Action&)> handler) { action_.set(std::move(handler)); }
  void on_validate(std::move_only_function<bool(const action::Action&)> handler) {
    validate_.set(std::move(handler));
  }
  void on_will_open(std::move_only_function<void()> handler) { will_open_.set(std::move(handler)); }

  // The user chose the item tagged `tag`.
  void choose(std::size_t tag);
  // Whether the item tagged `tag` is enabled.
  bool validate(std::size_t tag);
  // One of the menus is about to open.
  void will_open() { will_open_.call(); }

 private:
  void tag_items(std::span<const menu::OwnedMenuItem> items, const keymap::Keymap& keymap);
  // A copy of the action tagged `tag`; null when the tag is unknown.
  action::BoxedAction action_of(std::size_t tag) const;

  std::vector<action::BoxedAction> actions_;  // by tag; only grows
  std::optional<std::vector<menu::OwnedMenu>> menus_;
  std::vector<ActionEntry> entries_;
  platform::PlatformCallback<void(const action::Action&)> action_;
  platform::PlatformCallback<bool(const action::Action&)> validate_;
  platform::PlatformCallback<void()> will_open_;
};

}  // namespace zuda::platform
