#pragma once

// App: the application object. One per process, owned by the AppManager and
// reached only on the main thread; every handler, render call and task body
// receives it. It owns every entity (through its entity store), the effect
// queue and, as they arrive, the globals and the observers.
//
// The update cycle:
// - All code that changes state runs inside an entry point that ends with a
//   flush (AppManager::update_app). Handlers never call observers directly:
//   notify_entity, notify_entity_event and defer queue effects, and the flush handles them one at a time in
//   queue order, releasing dropped entities before each one. Effects queued
//   while handling are handled in the same flush.
// - A notification of an entity or a global that is already queued is not
//   queued again.
// - Entities are reached only through handles. An update leases the state out
//   of the store for one closure and puts it back afterwards; reaching the same
//   entity again inside that closure stops the program.
//
// Ownership: the App owns the store and the queue exclusively. Contexts
// (zuda/entity/context.h) borrow the App for one closure and are never stored.
//
// Index of this header:
//   - App: entities / effects
//   - Template definitions (App, handle operations)

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "xlog/location.h"
#include "xlog/xlog.h"
#include "xstd/type_id.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/effect.h"
#include "zuda/entity/any_entity.h"
#include "zuda/entity/entity.h"
#include "zuda/entity/entity_id.h"
#include "zuda/entity/entity_manager.h"
#include "zuda/event/event_emitter.h"
#include "zuda/forward.h"
#include "zuda/util/any_box.h"
#include "zuda/util/debug_text.h"

namespace zuda::entity {
template <typename T>
class Context;
}

namespace zuda::app {

// A deferred step of the effect queue.
using DeferredCallback = std::move_only_function<void(AppManager&)>;

//-----------------------------------------------------------------------------
// App
//-----------------------------------------------------------------------------

class App {
 public:
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // ---- Entities ----------------------------------------------------------

  // Creates an entity: reserves its id, builds the state with
  // `build(Context<T>&) -> T` (the state is not stored while it runs), queues
  // a NewEntity effect, stores the state and returns the handle.
  template <typename T, typename Build>
  entity::Entity<T> new_entity(Build&& build);

  // Leases the state out for `f(T&, Context<T>&)`, puts it back and returns
  // f's result. Queues nothing and flushes nothing by itself. Stops the
  // program with "cannot lease <T> while it is already being updated" when
  // the entity is being updated already.
  template <typename T, typename F>
  decltype(auto) update_entity(const entity::Entity<T>& handle, F&& f,
                               xlog::Location caller = xlog::Location::current());

  // The same lease for `f(const T&, Context<T>&)`.
  template <typename T, typename F>
  decltype(auto) read_entity(const entity::Entity<T>& handle, F&& f,
                             xlog::Location caller = xlog::Location::current());

  entity::EntityManager& entity_manager() { return entity_manager_; }
  const entity::EntityManager& entity_manager() const { return entity_manager_; }

  // Runs `f(App&)` and reports the entities first accessed while it ran:
  // {result, ids}, or just the ids when f returns nothing.
  template <typename F>
  auto detect_accessed_entities(F&& f);

  // ---- Effects -----------------------------------------------------------

  // Queues an effect. A NotifyEntity or NotifyGlobal whose entity or global
  // already has one queued is discarded.
  void push_effect(Effect effect);

  // Marks the entity changed; its observers run in the next flush.
  void notify_entity(entity::EntityId id);

  // Queues `event` as emitted by `emitter`; no coalescing.
  template <typename E>
  void notify_entity_event(entity::EntityId emitter, E event) {
    push_effect(Effect::NotifyEntityEvent{emitter, util::AnyBox::make<E>(std::move(event))});
  }

  // Asks every window to redraw everything.
  void refresh();

  // Runs `callback` when the flush reaches it.
  void defer(DeferredCallback callback);

  // The queue, for inspection.
  const std::deque<Effect>& pending_effects() const { return pending_effects_; }

 private:
  friend class AppManager;

  // Declared in the order of the application record; the platform, executors,
  // windows, keymap and action registry join as their parts arrive.
  entity::EntityManager entity_manager_;
  std::deque<Effect> pending_effects_;
  std::unordered_set<xstd::TypeId> pending_global_notifications_;
  std::unordered_set<entity::EntityId, entity::EntityIdHash> pending_entity_notifications_;
};

}  // namespace zuda::app

// Context<T> needs the complete App; it includes this header back.
#include "zuda/entity/context.h"

//-----------------------------------------------------------------------------
// Template definitions
//-----------------------------------------------------------------------------

namespace zuda::app {

template <typename T, typename Build>
entity::Entity<T> App::new_entity(Build&& build) {
  entity::Entity<T> handle = entity_manager_.reserve<T>();
  util::AnyBox state = [&] {
    entity::Context<T> cx(*this, handle);
    return util::AnyBox::from_fn([&]() -> T { return std::invoke(std::forward<Build>(build), cx); });
  }();
  push_effect(Effect::NewEntity{handle, xstd::TypeId::of<T>()});
  entity_manager_.insert(handle.entity_id(), std::move(state));
  return handle;
}

template <typename T, typename F>
decltype(auto) App::update_entity(const entity::Entity<T>& handle, F&& f, xlog::Location caller) {
  // Destroyed in reverse: the context's handle goes first, then the lease
  // puts the state back.
  auto lease = entity_manager_.lease(handle, caller);
  T& state = lease.template state_as<T>(caller);
  entity::Context<T> cx(*this, handle);
  return std::invoke(std::forward<F>(f), state, cx);
}

template <typename T, typename F>
decltype(auto) App::read_entity(const entity::Entity<T>& handle, F&& f, xlog::Location caller) {
  auto lease = entity_manager_.lease(handle, caller);
  const T& state = lease.template state_as<T>(caller);
  entity::Context<T> cx(*this, handle);
  return std::invoke(std::forward<F>(f), state, cx);
}

template <typename F>
auto App::detect_accessed_entities(F&& f) {
  const entity::EntityIdSet before = entity_manager_.accessed_ids();
  const auto accessed_since = [&] {
    entity::EntityIdSet fresh = entity_manager_.accessed_ids();
    std::erase_if(fresh, [&](entity::EntityId id) { return before.contains(id); });
    return fresh;
  };
  if constexpr (std::is_void_v<std::invoke_result_t<F&&, App&>>) {
    std::invoke(std::forward<F>(f), *this);
    return accessed_since();
  } else {
    auto result = std::invoke(std::forward<F>(f), *this);
    return std::pair{std::move(result), accessed_since()};
  }
}

}  // namespace zuda::app

namespace zuda::entity {

template <typename T>
template <typename F>
decltype(auto) Entity<T>::update(app::App& app, F&& f, xlog::Location caller) const {
  return app.update_entity(*this, std::forward<F>(f), caller);
}

template <typename T>
const T& Entity<T>::read(const app::App& app, xlog::Location caller) const {
  return app.entity_manager().get(*this, caller);
}

template <typename T>
template <typename F>
auto WeakEntity<T>::update(app::App& app, F&& f) const {
  using R = std::invoke_result_t<F&&, T&, Context<T>&>;
  std::optional<Entity<T>> alive = upgrade();
  if constexpr (std::is_void_v<R>) {
    if (!alive) return false;
    app.update_entity(*alive, std::forward<F>(f));
    return true;
  } else {
    using Value = std::remove_cvref_t<R>;
    if (!alive) return std::optional<Value>();
    return std::optional<Value>(app.update_entity(*alive, std::forward<F>(f)));
  }
}

}  // namespace zuda::entity
