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

#include "zuda/Forward.h"
#include "zuda/event/event_emitter.h"

namespace zuda::event {

// Both need the App complete: they are defined in zuda/app/app_templates.h,
// which code that calls them includes.

// Re-emits every E of `source` as an E of `target`, for as long as the
// registration lasts.
template <typename E, typename S, typename T>
  requires EmitsEvent<S, E> && EmitsEvent<T, E> && std::copy_constructible<E>
subscription::Subscription propagate_notify_entity_event(app::App& app, const entity::Entity<S>& source,
                                                         const entity::Entity<T>& target);

// Re-emits the first E of `source` as an E of `target`, then unsubscribes.
template <typename E, typename S, typename T>
  requires EmitsEvent<S, E> && EmitsEvent<T, E> && std::copy_constructible<E>
subscription::Subscription propagate_notify_entity_event_once(app::App& app, const entity::Entity<S>& source,
                                                              const entity::Entity<T>& target);

}  // namespace zuda::event
