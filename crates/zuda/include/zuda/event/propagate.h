#pragma once

// Event forwarding between a wrapped entity (the source) and the entity that
// wraps it (the target): what the source emits, the target emits again, in a
// later effect of the same flush.
//
// The forwarding callbacks live under the source and hold the target weakly.
// The target usually owns the source, so a strong hold would form a cycle that
// is never released; held weakly, the pair goes as soon as the target's last
// handle does, and a callback whose target is gone removes itself.

#include <concepts>

#include "xlog/xlog.h"
#include "xstd/type_id.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/event/event_emitter.h"

namespace zuda::event {

namespace detail {

// Emits `event` again as an E of `target`, when it is an E and the target is
// still alive; true when it did.
template <typename E, typename T>
bool emit_again(const util::AnyBox& event, const entity::WeakEntity<T>& target, app::AppManager& manager) {
  const E* typed = event.downcast<E>();
  if (typed == nullptr) return false;
  auto alive = target.upgrade();
  if (!alive) return false;
  manager.app().notify_entity_event(alive->entity_id(), E(*typed));
  return true;
}

}  // namespace detail

// Re-emits every E of `source` as an E of `target`, for as long as the
// registration lasts.
template <typename E, typename S, typename T>
  requires EmitsEvent<S, E> && EmitsEvent<T, E> && std::copy_constructible<E>
subscription::Subscription propagate_notify_entity_event(app::App& app, const entity::Entity<S>& source,
                                                         const entity::Entity<T>& target) {
  return app.on_notify_entity_event_type_id(
      source, xstd::TypeId::of<E>(),
      [target = target.downgrade()](const util::AnyBox& event, app::AppManager& manager) -> bool {
        if (!detail::emit_again<E>(event, target, manager)) return false;  // the target is gone
        XLOG_DEBUG_T("zuda::event::propagate_notify_entity_event", "propagate_notify_entity_event");
        return true;
      });
}

// Re-emits the first E of `source` as an E of `target`, then unsubscribes.
template <typename E, typename S, typename T>
  requires EmitsEvent<S, E> && EmitsEvent<T, E> && std::copy_constructible<E>
subscription::Subscription propagate_notify_entity_event_once(app::App& app, const entity::Entity<S>& source,
                                                              const entity::Entity<T>& target) {
  return app.on_notify_entity_event_type_id(
      source, xstd::TypeId::of<E>(),
      [target = target.downgrade()](const util::AnyBox& event, app::AppManager& manager) -> bool {
        detail::emit_again<E>(event, target, manager);
        return false;
      });
}

}  // namespace zuda::event
