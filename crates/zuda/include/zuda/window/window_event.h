#pragma once

// on_window_notify_entity_event: a subscription to the events of one type
// that an entity emits, bound to a window. The handler runs inside an update
// of the window and, in it, an update of the emitter:
//
//   Subscription s = window::on_window_notify_entity_event<DismissCompletedEvent>(
//       app, content, window, [](Content&, const DismissCompletedEvent&, Window& window, Context<Content>&) {
//         window.blur();
//       });
//
// The emitter is held weakly. The subscription ends when its Subscription is
// dropped, at the first event after the emitter is released, at the first
// event after the window is closed (the handler does not run then), and when
// a handler that returns bool returns false.
// Like every event registration it becomes active through a deferred effect.

#include <type_traits>
#include <utility>

#include "xlog/fatal.h"
#include "xstd/type_id.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/event_emitter.h"
#include "zuda/subscription/subscription.h"
#include "zuda/util/any_box.h"
#include "zuda/window/window.h"

namespace zuda::window {

// `handler(T&, const E&, Window&, Context<T>&)` for every E of `emitter`
// while `window` is open.
template <typename E, typename T, typename F>
  requires event::EmitsEvent<T, E>
subscription::Subscription on_window_notify_entity_event(app::App& app, const entity::Entity<T>& emitter,
                                                         Window& window, F handler) {
  return app.on_notify_entity_event_type_id(
      emitter, xstd::TypeId::of<E>(),
      [emitter = emitter.downgrade(), window = window.handle(), handler = std::move(handler)](
          const util::AnyBox& event, app::AppManager& manager) mutable -> bool {
        const E* typed = event.downcast<E>();
        if (typed == nullptr) xlog::fatal("invalid event type");
        auto alive = emitter.upgrade();
        if (!alive) return false;
        auto stays = manager.update_window(window, [&](Window& window, app::App& app) {
          return app.update_entity(*alive, [&](T& state, entity::Context<T>& cx) {
            if constexpr (std::is_same_v<decltype(handler(state, *typed, window, cx)), bool>) {
              return handler(state, *typed, window, cx);
            } else {
              handler(state, *typed, window, cx);
              return true;
            }
          });
        });
        return stays.has_value() && *stays;  // a closed window ends the subscription
      });
}

}  // namespace zuda::window
