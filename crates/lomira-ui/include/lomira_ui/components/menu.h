#pragma once

// The kit menus: drop-down menus over the kit's MenuItem, context menus
// over the headless one, both drawn by the radix skin only.
//
//   dropdown_menu_root("QuickPrompts")
//       .set_popper_trigger(button_stateful("prompts").child("Prompts"))
//       .on_popper_content([](Window&, App& app) {
//         Entity<MenuContent<MenuItem>> menu = menu_content_entity<MenuItem>(app);
//         menu.update(app, [](auto& menu, auto&) { menu.add_menu_item_(menu_item_stateful(0).on_perform(run)); });
//         return std::optional(menu);
//       })
//
// MenuItem is an element component: when it renders it takes its state out
// (once: a second render stops with "take, backtrace=", reading its state
// afterwards with "deref, backtrace=") and builds the radix menu item from
// it; under the quillet skin it stops with "not yet implemented".
//
// MenuContent<T> is the open menu: the behaviour-only menu and the radix
// skin over it share one state, and the kit menu stands the skin in its
// place at every render ("not yet implemented" under the quillet skin). It
// is linked to the behaviour-only menu as the kit select is to its list
// (select.h): a DismissEvent on the kit menu reaches the menu once, the
// menu's DismissCompletedEvent comes back once.

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "headless/menu/menu_content.h"
#include "headless/menu/menu_item.h"
#include "headless/popper/popper_anchor.h"
#include "headless/popper/popper_root.h"
#include "lomira_ui/components/kit_look.h"
#include "radix_themes/components/menu/menu_content.h"
#include "xstd/default_option.h"
#include "zuda/Forward.h"
#include "zuda/components/interactive.h"
#include "zuda/element/any_element.h"
#include "zuda/element/state_component.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/dismiss.h"
#include "zuda/event/event_emitter.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/subscription/subscription.h"

namespace lomira_ui::components {

// ---- Item ------------------------------------------------------------------------

class MenuItem : public headless::menu::MenuItemComponent<MenuItem> {
 public:
  using MenuItemComponent::MenuItemComponent;

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::app::App& app);
};

inline MenuItem menu_item() { return MenuItem(); }
inline MenuItem menu_item_from_state(headless::menu::MenuItemState state) { return MenuItem(std::move(state)); }
// An item whose box carries the integer id `index`.
MenuItem menu_item_stateful(std::size_t index);

// ---- Menu ------------------------------------------------------------------------

template <typename T>
class MenuContent : public headless::menu::MenuContentLike<MenuContent<T>, T> {
 public:
  static constexpr std::string_view type_name = "lomira_ui::components::menu::MenuContent";
  using Events = zuda::event::Emits<zuda::event::DismissEvent, zuda::event::DismissCompletedEvent>;
  using Headless = headless::menu::MenuContent<T>;
  using Radix = radix_themes::components::menu::MenuContent<T>;

  // The behaviour-only menu, the radix skin over it, then the links
  // between this menu and the behaviour-only one.
  static MenuContent new_(zuda::entity::Context<MenuContent>& cx) {
    zuda::app::App& app = cx.app();
    zuda::entity::Entity<Headless> menu =
        headless::menu::menu_content_entity<T>(app, headless::menu::MenuContentState<T>::new_(app));
    headless::menu::SharedMenuContentState<T> state = menu.read(app).state();
    zuda::entity::Entity<Radix> radix = radix_themes::components::menu::menu_content_entity_from_entity<T>(menu, app);
    auto [dismiss, completed] = zuda::event::dismiss_subscriptions(app, cx.entity(), menu);
    std::vector<zuda::subscription::Subscription> links;
    links.push_back(std::move(dismiss));
    links.push_back(std::move(completed));
    return MenuContent(std::move(links), std::move(state), std::move(menu), std::move(radix));
  }

  headless::menu::SharedMenuContentState<T> state() const { return state_; }
  // The chain's other links, for whoever watches one of them.
  const zuda::entity::Entity<Headless>& headless_entity() const { return headless_; }
  const zuda::entity::Entity<Radix>& radix_entity() const { return radix_; }

  // Floating content: the anchor goes into the shared state, where the
  // behaviour-only menu places itself by it; the focus is the menu's.
  void set_popper_anchor_(headless::popper::SharedPopperAnchor anchor) {
    state_->borrow_mut()->popper_anchor = std::move(anchor);
  }
  zuda::focus::FocusHandle focus_handle() const { return state_->borrow()->focus_handle; }

  zuda::entity::Entity<Radix> render(zuda::window::Window&, zuda::entity::Context<MenuContent>& cx) {
    require_radix_skin(cx.app());
    return radix_;
  }

 private:
  MenuContent(std::vector<zuda::subscription::Subscription> links, headless::menu::SharedMenuContentState<T> state,
              zuda::entity::Entity<Headless> menu, zuda::entity::Entity<Radix> radix)
      : links_(std::move(links)), state_(std::move(state)), headless_(std::move(menu)), radix_(std::move(radix)) {}

  std::vector<zuda::subscription::Subscription> links_;
  headless::menu::SharedMenuContentState<T> state_;
  zuda::entity::Entity<Headless> headless_;
  zuda::entity::Entity<Radix> radix_;
};

template <typename T>
zuda::entity::Entity<MenuContent<T>> menu_content_entity(zuda::app::App& app) {
  return app.new_entity<MenuContent<T>>(
      [](zuda::entity::Context<MenuContent<T>>& cx) { return MenuContent<T>::new_(cx); });
}

// ---- Roots -----------------------------------------------------------------------

// A root that opens a kit menu against its trigger (popper_root.h).
headless::popper::PopperRoot<MenuContent<MenuItem>> dropdown_menu_root(std::string_view id);
// A root that opens a context menu at the point of a right press on its
// trigger; a press of another button opens nothing.
headless::popper::PopperRoot<MenuContent<headless::menu::MenuItem>> context_menu_root(std::string_view id);

}  // namespace lomira_ui::components
