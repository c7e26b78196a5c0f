#pragma once

// The kit select: the application's drop-down chooser.
//
//   select_root("ThemeModeSelect")
//       .set_popper_trigger(select_trigger_stateful("SelectTrigger").child(current_name))
//       .on_popper_content([](Window&, App& app) {
//         Entity<SelectContent<SelectItem>> list = select_content_entity<SelectItem>(app);
//         list.update(app, [](auto& list, auto&) { list.add_select_item_(select_item().on_children(label)); });
//         return std::optional(list);
//       })
//
// SelectTrigger and SelectItem are element components built anew every
// frame: each reads the kit Theme global when it renders, then takes its
// state out (once: a second render stops with "take, backtrace=", a
// builder after it with "deref mut, backtrace=") and hands it whole to the
// skin the theme names, quillet under Quillet, radix otherwise.
//
// SelectContent<T> is the open list: one state shared by three entities it
// builds together, the behaviour-only list and both skin entities over it,
// so the list can be drawn by either skin; it stands the one the theme
// names in its place at every render. The list renders copies of its stored
// items each frame, so the stored ones stay intact however long it is open.
//
// Closing travels through dismissal links, one event each way
// (zuda/event/dismiss.h):
//
//   DismissEvent            kit list -> behaviour-only list -> both skins
//   DismissCompletedEvent   skin -> behaviour-only list -> kit list
//
// A request on the kit list (or the list's own escape, backdrop click or
// choice) marks the shared state dismissed; the behaviour-only list then
// emits its completion, the kit list reports it, and the root that opened
// the kit list takes it out of the window and gives the focus back.

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "headless/button/button_state.h"
#include "headless/popper/popper_anchor.h"
#include "headless/popper/popper_root.h"
#include "headless/select/select_content.h"
#include "headless/select/select_item.h"
#include "headless/select/select_trigger.h"
#include "lomira_ui/components/kit_look.h"
#include "quillet_ui/components/select/select_content.h"
#include "radix_themes/components/select/select_content.h"
#include "xstd/default_option.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/components/interactive.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element_id.h"
#include "zuda/element/parental.h"
#include "zuda/element/state_component.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/dismiss.h"
#include "zuda/event/event_emitter.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/subscription/subscription.h"

namespace lomira_ui::components {

// ---- Trigger ---------------------------------------------------------------------

class SelectTrigger : public zuda::element::StateComponent<SelectTrigger>,
                      public zuda::element::Parental<SelectTrigger>,
                      public headless::button::ButtonLike<SelectTrigger>,
                      public zuda::components::Interactive<SelectTrigger>,
                      public zuda::components::StatefulInteractive<SelectTrigger> {
 public:
  SelectTrigger() = default;

  // The button state inside, which every ButtonLike builder changes.
  headless::button::ButtonState& state_mut() { return state_->button; }
  zuda::components::Interactivity& interactivity() { return state_->button.interactivity; }

  template <typename Children>
  void extend(Children&& children) {
    zuda::element::append_children(*state_mut().children, std::forward<Children>(children));
  }

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::app::App& app);

 private:
  xstd::DefaultOption<headless::select::SelectTriggerState> state_;
};

inline SelectTrigger select_trigger() { return SelectTrigger(); }
// A trigger whose button carries `id`.
SelectTrigger select_trigger_stateful(zuda::element::ElementId id);
inline SelectTrigger select_trigger_stateful(xstd::SharedString id) {
  return select_trigger_stateful(zuda::element::ElementId(std::move(id)));
}

// ---- Item ------------------------------------------------------------------------

class SelectItem : public zuda::element::StateComponent<SelectItem>,
                   public headless::select::SelectItemLike<SelectItem>,
                   public zuda::components::Interactive<SelectItem> {
 public:
  SelectItem() = default;

  const headless::select::SelectItemState& state() const { return *state_; }
  headless::select::SelectItemState& state_mut() { return *state_; }
  zuda::components::Interactivity& interactivity() { return state_->interactivity; }

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::app::App& app);

 private:
  xstd::DefaultOption<headless::select::SelectItemState> state_;
};

inline SelectItem select_item() { return SelectItem(); }
// An item whose box carries `id`; a list that takes the item numbers it by
// its position instead.
SelectItem select_item_stateful(zuda::element::ElementId id);
inline SelectItem select_item_stateful(xstd::SharedString id) {
  return select_item_stateful(zuda::element::ElementId(std::move(id)));
}

// ---- List ------------------------------------------------------------------------

template <typename T>
class SelectContent : public headless::select::SelectContentLike<SelectContent<T>, T> {
 public:
  static constexpr std::string_view type_name = "lomira_ui::components::select::SelectContent";
  using Events = zuda::event::Emits<zuda::event::DismissEvent, zuda::event::DismissCompletedEvent>;
  using Headless = headless::select::SelectContent<T>;
  using Radix = radix_themes::components::select::SelectContent<T>;
  using Quillet = quillet_ui::components::select::SelectContent<T>;

  // The shared state, the behaviour-only list over it, both skins over
  // that, then the links between this list and the behaviour-only one.
  static SelectContent new_(zuda::entity::Context<SelectContent>& cx) {
    zuda::app::App& app = cx.app();
    headless::select::SharedSelectContentState<T> state = headless::select::SelectContentState<T>::new_(app);
    zuda::entity::Entity<Headless> list = headless::select::select_content_entity<T>(app, state);
    zuda::entity::Entity<Radix> radix = radix_themes::components::select::select_content_entity_from_entity<T>(list, app);
    zuda::entity::Entity<Quillet> quillet = quillet_ui::components::select::select_content_entity_from_entity<T>(list, app);
    auto [dismiss, completed] = zuda::event::dismiss_subscriptions(app, cx.entity(), list);
    std::vector<zuda::subscription::Subscription> links;
    links.push_back(std::move(dismiss));
    links.push_back(std::move(completed));
    return SelectContent(std::move(links), std::move(state), std::move(list), std::move(radix), std::move(quillet));
  }

  headless::select::SharedSelectContentState<T> state() const { return state_; }
  // The chain's other links, for whoever watches one of them.
  const zuda::entity::Entity<Headless>& headless_entity() const { return headless_; }
  const zuda::entity::Entity<Radix>& radix_entity() const { return radix_; }
  const zuda::entity::Entity<Quillet>& quillet_entity() const { return quillet_; }

  // Floating content: the anchor goes into the shared state, where the
  // behaviour-only list places itself by it; the focus is the list's.
  void set_popper_anchor_(headless::popper::SharedPopperAnchor anchor) {
    state_->borrow_mut()->popper_anchor = std::move(anchor);
  }
  zuda::focus::FocusHandle focus_handle() const { return state_->borrow()->focus_handle; }

  zuda::element::AnyElement render(zuda::window::Window&, zuda::entity::Context<SelectContent>& cx) {
    if (draws_with_quillet(cx.app())) return zuda::element::into_any_element(quillet_);
    return zuda::element::into_any_element(radix_);
  }

 private:
  SelectContent(std::vector<zuda::subscription::Subscription> links, headless::select::SharedSelectContentState<T> state,
                zuda::entity::Entity<Headless> list, zuda::entity::Entity<Radix> radix,
                zuda::entity::Entity<Quillet> quillet)
      : links_(std::move(links)),
        state_(std::move(state)),
        headless_(std::move(list)),
        radix_(std::move(radix)),
        quillet_(std::move(quillet)) {}

  std::vector<zuda::subscription::Subscription> links_;
  headless::select::SharedSelectContentState<T> state_;
  zuda::entity::Entity<Headless> headless_;
  zuda::entity::Entity<Radix> radix_;
  zuda::entity::Entity<Quillet> quillet_;
};

template <typename T>
zuda::entity::Entity<SelectContent<T>> select_content_entity(zuda::app::App& app) {
  return app.new_entity<SelectContent<T>>(
      [](zuda::entity::Context<SelectContent<T>>& cx) { return SelectContent<T>::new_(cx); });
}

// ---- Root ------------------------------------------------------------------------

// A root that opens a kit select list against its trigger (popper_root.h).
headless::popper::PopperRoot<SelectContent<SelectItem>> select_root(std::string_view id);

}  // namespace lomira_ui::components
