#pragma once

// Definitions of the application's task operations: App::spawn, the context's
// spawn and the WeakApp operations. Included by app.h once App is complete.

#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "xlog/location.h"
#include "zuda/app/app.h"
#include "zuda/app/weak_app.h"
#include "zuda/entity/context.h"
#include "zuda/future/call_owned.h"

namespace zuda::app {

namespace detail {
// The error record of a spawn while the application waits for its quit
// observers: "Can't spawn on main thread after on_app_quit", a line feed and
// the current backtrace, under `target`, with the caller's place.
void log_spawn_while_quitting(std::string_view target, xlog::Location caller);
}  // namespace detail

template <typename F>
auto App::spawn(F f, xlog::Location caller) {
  if (quitting_) detail::log_spawn_while_quitting("zuda::app::app::futures", caller);
  // The job owns f and its WeakApp; f runs at the job's first poll, on the
  // main thread, outside any update.
  return checked_foreground_executor().spawn(future::call_owned(std::move(f), downgrade()), caller);
}

template <typename R, typename Body>
xstd::Result<R> WeakApp::with_manager(Body&& body) const {
  auto cell = upgrade_app_manager();
  if (!cell) return std::unexpected(std::move(cell).error());
  // Released before the strong reference: locals go in reverse order.
  auto manager = (*cell)->borrow_mut();
  if constexpr (std::is_void_v<R>) {
    std::forward<Body>(body)(*manager);
    return {};
  } else {
    return std::forward<Body>(body)(*manager);
  }
}

template <typename F>
auto WeakApp::update(F&& f) const {
  using R = std::remove_cvref_t<std::invoke_result_t<F&&, AppManager&>>;
  return with_manager<R>([&](AppManager& manager) -> R { return manager.update_app(std::forward<F>(f)); });
}

template <typename T, typename F>
auto WeakApp::update_entity(const entity::Entity<T>& entity, F&& f) const {
  using R = std::remove_cvref_t<std::invoke_result_t<F&&, T&, entity::Context<T>&>>;
  return update([&](AppManager& manager) -> R { return manager.app().update_entity(entity, std::forward<F>(f)); });
}

template <typename T, typename F>
auto WeakApp::read_entity(const entity::Entity<T>& entity, F&& f) const {
  using R = std::remove_cvref_t<std::invoke_result_t<F&&, const T&, entity::Context<T>&>>;
  return with_manager<R>(
      [&](AppManager& manager) -> R { return manager.app().read_entity(entity, std::forward<F>(f)); });
}

template <typename F>
auto WeakApp::update_window(window::AnyWindowHandle window, F&& f) const {
  using R = std::remove_cvref_t<std::invoke_result_t<F&&, window::Window&, App&>>;
  auto cell = upgrade_app_manager();
  if (!cell) return xstd::Result<R>(std::unexpected(std::move(cell).error()));
  auto manager = (*cell)->borrow_mut();
  return manager->update_window(window, std::forward<F>(f));
}

template <typename G>
xstd::Result<G> WeakApp::global() const {
  return update([](AppManager& manager) -> G { return manager.app().template global<G>(); });
}

}  // namespace zuda::app

namespace zuda::entity {

template <typename T>
template <typename F>
auto Context<T>::spawn(F f, xlog::Location caller) {
  return app_.spawn(
      [f = std::move(f), entity = weak_entity()](app::WeakApp& app) mutable { return std::invoke(f, entity, app); },
      caller);
}

}  // namespace zuda::entity
