#pragma once

// DismissableContent<State>: what every content a popper root opens holds
// (the menu, the select list, the dialog, the drawer): its state, shared
// with the application kit and the skins, and its subscription to its own
// DismissEvent. The event marks the state dismissed, for good, and asks for
// a frame; what that frame does is the content's (a list completes its close
// at once, a modal panel starts its exit).
//
// State holds at least `dismissed`, `focus_handle` and `popper_anchor`.
// A content derives from DismissableContent<State>, inherits its
// constructor and is made by dismissable_content_entity, which subscribes
// it; it names the target of its "on dismiss event" line in `kLogTarget`.

#include <utility>

#include "headless/popper/popper_anchor.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/dismiss.h"
#include "zuda/event/event_emitter.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/subscription/subscription.h"
#include "zuda/util/shared_cell.h"

namespace headless::popper {

template <typename State>
class DismissableContent {
 public:
  using Events = zuda::event::Emits<zuda::event::DismissEvent, zuda::event::DismissCompletedEvent>;

  DismissableContent(zuda::util::SharedCell<State> state, zuda::subscription::Subscription on_dismiss)
      : state_(std::move(state)), on_dismiss_(std::move(on_dismiss)) {}

  zuda::util::SharedCell<State> state() const { return state_; }
  auto state_ref_mut() const { return state_->borrow_mut(); }

  // Floating content.
  void set_popper_anchor_(SharedPopperAnchor anchor) { state_->borrow_mut()->popper_anchor = std::move(anchor); }
  zuda::focus::FocusHandle focus_handle() const { return state_->borrow()->focus_handle; }

 private:
  zuda::util::SharedCell<State> state_;
  zuda::subscription::Subscription on_dismiss_;  // its own DismissEvent
};

// A Content over `state`, subscribed to its own DismissEvent.
template <typename Content, typename State>
zuda::entity::Entity<Content> dismissable_content_entity(zuda::app::App& app, zuda::util::SharedCell<State> state) {
  return app.new_entity<Content>([&](zuda::entity::Context<Content>& cx) {
    zuda::subscription::Subscription on_dismiss = cx.template on_event<zuda::event::DismissEvent>(
        [](Content& content, const zuda::event::DismissEvent&, zuda::entity::Context<Content>& cx) {
          XLOG_DEBUG_T(Content::kLogTarget, "on dismiss event");
          content.state_ref_mut()->dismissed = true;
          cx.notify();  // whoever asked, a wrapper included, the next frame goes on with the close
        });
    return Content(std::move(state), std::move(on_dismiss));
  });
}

}  // namespace headless::popper
