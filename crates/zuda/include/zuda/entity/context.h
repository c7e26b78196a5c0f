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
// - Action callbacks made here hold this entity weakly: they never keep it
//   alive, and do nothing once it is released.

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "zuda/app/app.h"  // includes this header back once App is complete
#include "zuda/entity/entity.h"
#include "zuda/event/event_emitter.h"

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
  void notify() { app_.notify_entity(entity_id()); }

  // Emits `event` as this entity.
  template <typename E>
    requires event::EmitsEvent<T, std::remove_cvref_t<E>>
  void emit(E&& event) {
    app_.notify_entity_event(entity_id(), std::remove_cvref_t<E>(std::forward<E>(event)));
  }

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
            return app.update_entity(entity, [&](T& state, Context& cx) -> decltype(auto) {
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

 private:
  app::App& app_;
  Entity<T> entity_;
};

}  // namespace zuda::entity
