#pragma once

// Context<T>: what the code that builds, updates or reads an entity receives
// beside the state. It holds a strong handle of that entity for the closure's
// duration and the exclusive reference to the App, and is never stored.
//
// - The App is at hand through app(), and a Context converts to App&, so it
//   can be passed wherever the App is expected:
//     other.update(cx, [](Other& other, Context<Other>& cx) { ... });
// - notify() and emit() queue effects for this entity; observers and
//   listeners run in the next flush, never inside the closure.
// - Callbacks and registrations made here hold this entity weakly: they never
//   keep it alive, and they stop (or unsubscribe) once it is released.
//
// The members that reach into the App (notify, emit, spawn and the
// registrations) are defined in zuda/app/app_templates.h, where the App is
// complete; code that calls them includes that header.

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "xlog/location.h"
#include "xlog/xlog.h"
#include "xstd/type_id.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"
#include "zuda/entity/entity_id.h"
#include "zuda/event/event_emitter.h"
#include "zuda/subscription/subscription.h"

namespace zuda::entity {

namespace detail {
// Calls `f(args[0..n-1)..., app)` -> `g(args[0..n-1)...)` with the App taken
// from the last argument (an App& or anything that converts to one).
template <typename Call, typename... Args>
decltype(auto) with_app_last(Call&& call, Args&&... args) {
  static_assert(sizeof...(Args) >= 1, "the last argument of an entity callback is the App");
  auto arguments = std::forward_as_tuple(std::forward<Args>(args)...);
  app::App& app = std::get<sizeof...(Args) - 1>(arguments);
  return [&]<std::size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
    return std::forward<Call>(call)(app, std::get<I>(std::move(arguments))...);
  }(std::make_index_sequence<sizeof...(Args) - 1>{});
}
}  // namespace detail

template <typename T>
class Context {
 public:
  Context(app::App& app, Entity<T> entity) : app_(app), entity_(std::move(entity)) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  app::App& app() const { return app_; }
  operator app::App&() const { return app_; }  // NOLINT: a context stands in for the App

  const Entity<T>& entity() const { return entity_; }
  EntityId entity_id() const { return entity_.entity_id(); }
  WeakEntity<T> weak_entity() const { return entity_.downgrade(); }

  // Marks this entity changed.
  void notify();

  // Emits `event` as this entity.
  template <typename E>
    requires event::EmitsEvent<T, std::remove_cvref_t<E>>
  void emit(E&& event);

  // ---- Callbacks bound to this entity ----
  // `handler(T&, args..., Context<T>&)` becomes a callback called as
  // `callback(args..., App&)`.

  // Holds the entity strongly; runs the handler in an update of it and
  // returns the handler's result.
  template <typename F>
  auto new_update_callback(F handler) const {
    return [entity = entity_, handler = std::move(handler)](auto&&... args) mutable -> decltype(auto) {
      return detail::with_app_last(
          [&](app::App& app, auto&&... rest) -> decltype(auto) {
            return entity.update(app, [&](T& state, Context& cx) -> decltype(auto) {
              return handler(state, std::forward<decltype(rest)>(rest)..., cx);
            });
          },
          std::forward<decltype(args)>(args)...);
    };
  }

  // Holds the entity weakly; runs the handler in an update of it while it is
  // alive, and does nothing once it is released.
  template <typename F>
  auto new_action_callback(F handler) const {
    return [entity = weak_entity(), handler = std::move(handler)](auto&&... args) mutable {
      detail::with_app_last(
          [&](app::App& app, auto&&... rest) {
            entity.update(app, [&](T& state, Context& cx) { handler(state, std::forward<decltype(rest)>(rest)..., cx); });
          },
          std::forward<decltype(args)>(args)...);
    };
  }

  // ---- Tasks ----

  // App::spawn for this entity's own work: the job calls
  // `f(WeakEntity<T>, WeakApp)` at its first poll and awaits the Future it
  // returns; both handles are f's own values. It holds the entity weakly.
  template <typename F>
  auto spawn(F f, xlog::Location caller = xlog::Location::current());

  // ---- Observers and listeners of this entity ----

  // `handler(T&, const Entity<U>& observed, Context<T>&)` runs in an update of
  // this entity for every notification of `observed`, each inside its own
  // update entry (its effects are flushed before the next observer runs).
  // Ends once either entity is released.
  template <typename U, typename F>
  subscription::Subscription on_notify_entity(const Entity<U>& observed, F handler);

  // `handler(T&, const E&, Context<T>&)` runs in an update of this entity for
  // every E it emits.
  template <typename E, typename F>
    requires event::EmitsEvent<T, E>
  subscription::Subscription on_event(F handler);

  // `handler(T&, const Entity<U>& emitter, const E&, Context<T>&)` runs in an
  // update of this entity for every E that `emitter` emits. Ends once either
  // entity is released.
  template <typename E, typename U, typename F>
    requires event::EmitsEvent<U, E>
  subscription::Subscription on_notify_entity_event(const Entity<U>& emitter, F handler);

 private:
  app::App& app_;
  Entity<T> entity_;
};

// An on_notify_entity handler that notifies the observer whenever the entity
// it observes is notified:
//   cx.on_notify_entity(section, entity::propagate_notify_entity);
inline constexpr struct PropagateNotifyEntity {
  template <typename T, typename U>
  void operator()(T&, const Entity<U>&, Context<T>& cx) const {
    XLOG_DEBUG_T("zuda::entity::propagate_notify_entity", "notify_entity={}, entity={}", xstd::type_name<U>(),
                 xstd::type_name<T>());
    cx.notify();
  }
} propagate_notify_entity;

}  // namespace zuda::entity
