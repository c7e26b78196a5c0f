#pragma once

// The two steps in which floating content (a menu, a select, a dialog, a
// drawer) closes:
//
//   DismissEvent           asks the content to close: a click on its
//                          backdrop, its cancel key or a chosen item emits it
//                          on the content's entity;
//   DismissCompletedEvent  the content emits it on its own entity once it has
//                          closed (after its exit animation, if it has one),
//                          so that whoever opened it removes it and gives the
//                          focus back.
//
// A component that wraps a content entity links the two with
// dismiss_subscriptions: what asks the wrapper to close reaches the content,
// and the content's completion is reported by the wrapper. Each link carries
// one event and ends: every opening builds a new chain, and a second request
// (two quick clicks on "Cancel") must not close the content twice.

#include <utility>

#include "zuda/Forward.h"
#include "zuda/event/event_emitter.h"
#include "zuda/event/propagate.h"
#include "zuda/subscription/subscription.h"

namespace zuda::event {

struct DismissEvent {
  friend bool operator==(const DismissEvent&, const DismissEvent&) = default;
};

struct DismissCompletedEvent {
  friend bool operator==(const DismissCompletedEvent&, const DismissCompletedEvent&) = default;
};

// Both subscriptions of an outer entity and the inner one it wraps: the
// outer's first DismissEvent emitted again on the inner, the inner's first
// DismissCompletedEvent emitted again on the outer. Each lives under its
// source and holds its target weakly (propagate.h), so neither keeps the
// other entity alive. Needs zuda/app/app_templates.h where it is called.
template <typename O, typename I>
  requires EmitsEvent<O, DismissEvent> && EmitsEvent<I, DismissEvent> && EmitsEvent<O, DismissCompletedEvent> &&
           EmitsEvent<I, DismissCompletedEvent>
std::pair<subscription::Subscription, subscription::Subscription> dismiss_subscriptions(
    app::App& app, const entity::Entity<O>& outer, const entity::Entity<I>& inner) {
  return {propagate_notify_entity_event_once<DismissEvent>(app, outer, inner),
          propagate_notify_entity_event_once<DismissCompletedEvent>(app, inner, outer)};
}

}  // namespace zuda::event
