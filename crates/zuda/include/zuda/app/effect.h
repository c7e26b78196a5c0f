#pragma once

// Effect: one entry of the application's effect queue. Handlers never call
// observers, listeners or deferred work directly; they queue effects, and the
// flush (AppManager::flush_effects) handles them one at a time in queue order.
// An effect owns its event, its entity handle and its callback; discarding it
// releases them.

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "xlog/location.h"
#include "xstd/type_id.h"
#include "zuda/app/app_manager.h"
#include "zuda/entity/any_entity.h"
#include "zuda/entity/entity_id.h"
#include "zuda/util/any_box.h"
#include "zuda/windowing/window_id.h"

namespace zuda::app {


struct Effect {
  // The entity changed: run its observers. Coalesced while one is queued.
  struct NotifyEntity {
    entity::EntityId emitter;
  };
  // The entity emitted `event`: run its listeners of the event's type.
  struct NotifyEntityEvent {
    entity::EntityId emitter;
    util::AnyBox event;  // never empty; its type is the event type
  };
  // An entity of type `entity_type` was created: run that type's observers,
  // inside an update of `window` when one was being updated then.
  struct NewEntity {
    entity::AnyEntity entity;  // keeps the entity alive until handled
    xstd::TypeId entity_type;
    std::optional<windowing::AnyWindowHandle> window;
  };
  // Every window redraws everything.
  struct Refresh {};
  // The global of `global_type` changed: run its observers. Coalesced.
  struct NotifyGlobal {
    xstd::TypeId global_type;
  };
  // Run `callback` in queue order; `location` is where it was deferred.
  struct Defer {
    std::move_only_function<void(AppManager&)> callback;
    xlog::Location location = xlog::Location::current();
  };

  using Variant = std::variant<NotifyEntity, NotifyEntityEvent, NewEntity, Refresh, NotifyGlobal, Defer>;

  template <typename Kind>
    requires std::is_constructible_v<Variant, Kind&&>
  Effect(Kind&& kind) : variant(std::forward<Kind>(kind)) {}  // NOLINT: implicit by design

  Variant variant;
};

}  // namespace zuda::app
