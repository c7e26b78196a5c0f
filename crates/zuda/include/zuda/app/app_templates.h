/*
 * Runs callers' closures against application state. The synchronous paths borrow the manager,
 * reach the App inside it, take an entity's state out on lease and hand the closure that state
 * with a context for the same entity. Changes are not delivered to observers on the spot: they go
 * into the effect queue, and callbacks registered here run when a flush reaches them. Registration
 * callbacks return a bool, where false ends the registration. Weak handles are upgraded just
 * before use, so a vanished application comes back as an error result and a vanished entity as
 * false or an empty optional.
 */
#pragma once

// The member templates of App, AppManager, Context, WeakApp and the entity
// handles, defined here once every one of those classes is complete. Code
// that creates, updates or reads entities, registers observers, spawns or
// enters the application through a WeakApp includes this header; headers
// that only name these classes include their own headers (or Forward.h).
//
// Index:
//   - App: entities, observers and events, globals, windows, actions, tasks
//   - AppManager::update_window
//   - WeakApp
//   - Entity and WeakEntity: update and read through the App
//   - Context: notify, emit, spawn and the registrations
//   - event forwarding (zuda/event/propagate.h)

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "xlog/fatal.h"
#include "xlog/location.h"
#include "xlog/xlog.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "xstd/type_id.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/weak_app.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/propagate.h"
#include "zuda/future/call_owned.h"
#include "zuda/util/any_box.h"
#include "zuda/util/borrow_cell.h"

namespace zuda::app {

namespace detail {
// The error record of a spawn while the application waits for its quit
// observers: "Can't spawn on main thread after on_app_quit", a line feed and
// the current backtrace, under `target`, with the caller's place.
void log_spawn_while_quitting(std::string_view target, xlog::Location caller);
}  // namespace detail

}  // namespace zuda::app

//-----------------------------------------------------------------------------
// App
//-----------------------------------------------------------------------------

namespace zuda::app {

// Works in a fixed order: reserve an id, build the state, queue NewEntity, store the state. The
// handle exists before the state does, so `build` can take weak handles to the new entity or
// register callbacks through its context. The state itself is not in the entity manager until
// `build` has returned.
template <typename T, typename Build>
entity::Entity<T> App::new_entity(Build&& build) {
  entity::Entity<T> handle = entity_manager_.reserve<T>();
  util::AnyBox state = [&] {
    entity::Context<T> cx(*this, handle);
    return util::AnyBox::from_fn([&]() -> T { return std::invoke(std::forward<Build>(build), cx); });
  }();
  // The innermost window being updated, if any. The effect carries it so that the observers of
  // this type can later run inside an update of that same window.
  std::optional<windowing::AnyWindowHandle> window;
  if (!window_update_stack_.empty()) window = window_update_stack_.back();
  // Queued after `build` ran, so effects that `build` queued itself stand ahead of this one. The
  // state goes in on the next line, ahead of the flush that handles the effect.
  push_effect(Effect::NewEntity{handle, xstd::TypeId::of<T>(), window});
  entity_manager_.insert(handle.entity_id(), std::move(state));
  return handle;
}

// The state is out on lease for as long as `f` runs, so `f` must use the reference it is given and
// not go back through the handle. The decltype(auto) return passes on exactly what `f` returns, a
// reference included.
template <typename T, typename F>
decltype(auto) App::update_entity(const entity::Entity<T>& handle, F&& f, xlog::Location caller) {
  // Destroyed in reverse: the context's handle goes first, then the lease
  // puts the state back.
  auto lease = entity_manager_.lease(handle, caller);
  T& state = lease.template state_as<T>(caller);
  entity::Context<T> cx(*this, handle);
  return std::invoke(std::forward<F>(f), state, cx);
}

// Takes the same lease as update_entity and differs only in handing out the state as const.
// Entity::read is the way that takes no lease.
template <typename T, typename F>
decltype(auto) App::read_entity(const entity::Entity<T>& handle, F&& f, xlog::Location caller) {
  auto lease = entity_manager_.lease(handle, caller);
  const T& state = lease.template state_as<T>(caller);
  entity::Context<T> cx(*this, handle);
  return std::invoke(std::forward<F>(f), state, cx);
}

// Reports only the ids that `f` added to the accessed set. An entity that was already in the set
// is left out even if `f` reads it again: with {1, 2} before and {1, 2, 3} after, the result is
// {3}. A void `f` yields the set alone, any other a pair of its result and the set.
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
    // `f` has to finish before accessed_since() takes its second snapshot, hence the named result.
    // Plain auto also turns a returned reference into a value.
    auto result = std::invoke(std::forward<F>(f), *this);
    return std::pair{std::move(result), accessed_since()};
  }
}

// Brackets `f` with begin_recording and end_recording, which must stay paired. Unlike
// detect_accessed_entities it compares no snapshots; the answer is whatever the manager recorded
// between the two calls.
template <typename F>
auto App::entities_read_by(F&& f) {
  entity_manager_.begin_recording();
  struct End {
    entity::EntityManager& manager;
    bool ended = false;
    entity::EntityManager::Recorded end() {
      ended = true;
      return manager.end_recording();
    }
    // Closes the recording when `f` leaves by an exception. On the normal path end() has already
    // set `ended`, so the recording is not closed twice.
    ~End() {
      if (!ended) (void)manager.end_recording();
    }
  } recording{entity_manager_};
  if constexpr (std::is_void_v<std::invoke_result_t<F, App&>>) {
    std::invoke(std::forward<F>(f), *this);
    return recording.end();
  } else {
    auto result = std::invoke(std::forward<F>(f), *this);
    return std::pair{std::move(result), recording.end()};
  }
}

// The load is handed over as a closure, so A::load starts only if the cache calls it. The closure
// refers to `source` and to this App by reference and must therefore not be kept beyond the call.
// The time comes from the dispatcher's clock, not from the system's directly.
template <asset::AssetType A>
std::pair<future::SharedTask<typename A::Output>, bool> App::fetch_asset(const typename A::Source& source) {
  return asset_cache_.fetch<A>(source, background_executor().dispatcher()->now(),
                               [&] { return background_executor().spawn(A::load(source, *this)); });
}

// The callback is stored at once but activated from a deferred effect, which waits behind
// everything already in the queue. If a notify of entity 7 is queued and an observer of 7 is then
// registered, the notify is handled before the activation.
template <typename Set, typename Key, typename Callback>
subscription::Subscription App::insert_deferred(Set& set, Key key, Callback callback) {
  auto inserted = set.insert(std::move(key), std::move(callback));
  defer([activate = std::move(inserted.second)](AppManager&) mutable { activate(); });
  return std::move(inserted.first);
}

// For sets without a key, where the callback has to count from this moment instead of waiting for
// the queue.
template <typename Set, typename Callback>
subscription::Subscription App::insert_active(Set& set, Callback callback) {
  auto [subscription, activate] = set.insert(NoKey{}, std::move(callback));
  activate();
  // The explicit move is needed: a structured binding is not moved implicitly on return.
  return std::move(subscription);
}

// The observer set is shared by all windows, so the callback compares handles itself and ignores
// other windows. It holds a strong handle, which keeps the entity alive while the callback is
// registered. `f` is passed as an lvalue because the callback stays in the set after a call.
template <typename T, typename F>
subscription::Subscription App::on_window_handle_close(windowing::AnyWindowHandle handle,
                                                       const entity::Entity<T>& entity, F f) {
  return insert_active(window_closed_observers_,
                       WindowClosedObserver([handle, entity = entity, f = std::move(f)](
                                                window::Window& closed, AppManager& manager) mutable {
                         if (detail::window_handle_of(closed) != handle) return;
                         manager.app().update_entity(entity, f);
                       }));
}

// Appends to the list for the action's type and returns no subscription, so a caller gets nothing
// with which to take the listener out again.
template <action::ActionType A, typename F>
void App::on_action(F listener) {
  global_action_listeners_[xstd::TypeId::of<A>()].push_back(
      [listener = std::move(listener)](const action::Action& action, dispatch::DispatchPhase phase,
                                       App& app) mutable {
        // Any phase other than Bubble is ignored, so a listener does not run a second time when
        // the same action is also dispatched in another phase.
        if (phase != dispatch::DispatchPhase::Bubble) return;
        if (const A* typed = action.as<A>()) listener(*typed, app);
      });
}

// Only the id of `observed` is used as the key; the registration itself does not keep the entity
// alive. The callback returns true to stay registered.
template <typename F>
subscription::Subscription App::on_notify_entity(const entity::AnyEntity& observed, F callback) {
  return insert_deferred(entity_observers_, observed.entity_id(), ObserverCallback(std::move(callback)));
}

// Registers a separate copy of the callback for each id, so F must be copyable and state inside it
// is not shared between the copies. The subscriptions come back in the order of `ids`; a repeated
// id gets two registrations, and an empty span gives an empty vector.
template <typename F>
std::vector<subscription::Subscription> App::on_notify_entity_ids(std::span<const entity::EntityId> ids,
                                                                  const F& callback) {
  std::vector<subscription::Subscription> subscriptions;
  subscriptions.reserve(ids.size());
  for (const entity::EntityId id : ids) {
    subscriptions.push_back(insert_deferred(entity_observers_, id, ObserverCallback(F(callback))));
  }
  return subscriptions;
}

// The callback captures a strong handle, so the observed entity lives at least as long as this
// callback. Context::on_notify_entity holds weak handles instead.
template <typename T, typename F>
subscription::Subscription App::on_notify_entity_object(const entity::Entity<T>& observed, F handler) {
  return on_notify_entity(observed, [observed = observed, handler = std::move(handler)](AppManager& manager) mutable {
    manager.app().update_entity(observed, handler);
    return true;
  });
}

template <typename T>
subscription::Subscription App::on_notify_entity_event_type_id(const entity::Entity<T>& emitter,
                                                               xstd::TypeId event_type, EventCallback callback) {
  // The length logged is the count before this listener is added.
  XLOG_DEBUG_T("zuda::app::app::entity", "notify_entity_event_callbacks.len={}, notify_name={}",
               entity_event_listeners_.len(), xstd::debug_quoted(entity::Entity<T>::type_name()));
  return new_subscription(emitter.entity_id(), EventListener{event_type, std::move(callback)});
}

// The handler gets the event and the App but not the emitter, and it has no say in how long it
// stays registered: after each event of type E the callback returns true.
template <typename E, typename T, typename F>
  requires event::EmitsEvent<T, E>
subscription::Subscription App::on_notify_entity_event(const entity::Entity<T>& emitter, F handler) {
  return on_notify_entity_event_type_id(
      emitter, xstd::TypeId::of<E>(),
      [handler = std::move(handler)](const util::AnyBox& event, AppManager& manager) mutable {
        const E* typed = event.downcast<E>();
        if (typed == nullptr) return false;
        handler(*typed, manager.app());
        return true;
      });
}

// The common base of the subscribe variants. The handler returns a bool and so decides whether it
// stays; the emitter is held weakly, so a listener does not keep alive the entity it listens to.
template <typename E, typename T, typename F>
  requires event::EmitsEvent<T, E>
subscription::Subscription App::subscribe_internal(const entity::Entity<T>& emitter, F handler) {
  return new_subscription(
      emitter.entity_id(),
      EventListener{xstd::TypeId::of<E>(), [emitter = emitter.downgrade(), handler = std::move(handler)](
                                               const util::AnyBox& event, AppManager& manager) mutable -> bool {
                      const E* typed = event.downcast<E>();
                      // The listener is filed under E's type id, so an event of another type here
                      // means that emission and registration disagree, and the program stops.
                      if (typed == nullptr) xlog::fatal("invalid event type");
                      // The upgraded handle is a local, so the emitter stays alive until the
                      // handler has returned.
                      auto alive = emitter.upgrade();
                      if (!alive) return false;
                      return handler(*alive, *typed, manager.app());
                    }});
}

template <typename E, typename T, typename F>
  requires event::EmitsEvent<T, E>
subscription::Subscription App::subscribe(const entity::Entity<T>& emitter, F handler) {
  return subscribe_internal<E>(emitter, [handler = std::move(handler)](const entity::Entity<T>& alive, const E& event,
                                                                        App& app) mutable {
    handler(alive, event, app);
    return true;
  });
}

template <typename G>
const G& App::global(xlog::Location caller) const {
  const util::AnyBox* value = find_global(xstd::TypeId::of<G>());
  // missing_global must not return, because `value` is dereferenced right after it.
  if (value == nullptr) missing_global(xstd::type_name<G>(), caller);
  return *value->downcast<G>();
}

// The notification is requested before the caller has written anything. That works because the
// observers run from the effect queue, after the caller is done with the reference. They are
// notified even if the caller changes nothing.
template <typename G>
G& App::global_mut(xlog::Location caller) {
  notify_global(xstd::TypeId::of<G>());
  util::AnyBox* value = find_global(xstd::TypeId::of<G>());
  if (value == nullptr) missing_global(xstd::type_name<G>(), caller);
  return *value->downcast<G>();
}

template <typename G>
G& App::global_or_default_mut() {
  notify_global(xstd::TypeId::of<G>());
  // The subscript creates an empty box when the type has no entry yet; the next line fills it with
  // a default-constructed G.
  util::AnyBox& value = globals_[xstd::TypeId::of<G>()];
  if (!value) value = util::AnyBox::make<G>();
  return *value.downcast<G>();
}

template <typename G>
void App::set_global(G value) {
  util::AnyBox replaced =
      std::exchange(globals_[xstd::TypeId::of<G>()], util::AnyBox::make<G>(std::move(value)));
  // `replaced`, the previous global if any, is destroyed here, after the new one is stored.
}

}  // namespace zuda::app

namespace zuda::app {

template <typename F>
auto App::spawn(F f, xlog::Location caller) {
  static_assert(std::is_invocable_v<F&, WeakApp>,
                "a spawned closure takes its WeakApp by value: f(WeakApp) -> Future<R>");
  // Only a record is written; the task is still spawned.
  if (quitting_) detail::log_spawn_while_quitting("zuda::app::app::futures", caller);
  // The job owns f and its WeakApp; f runs at the job's first poll, on the
  // main thread, outside any update.
  return checked_foreground_executor().spawn(future::call_owned(std::move(f), downgrade()), caller);
}

}  // namespace zuda::app

//-----------------------------------------------------------------------------
// AppManager::update_window
//-----------------------------------------------------------------------------

namespace zuda::app {

// Looks the window up by id and runs `f` on it, then flushes whether or not the window was found.
// The result drops references and const, so the caller gets a value that does not point into the
// window.
template <typename F>
auto AppManager::update_window(windowing::AnyWindowHandle handle, F&& f)
    -> xstd::Result<std::remove_cvref_t<std::invoke_result_t<F&&, window::Window&, App&>>> {
  using R = std::remove_cvref_t<std::invoke_result_t<F&&, window::Window&, App&>>;
  // Starts out as the failure and is overwritten only when the window exists, so a closed window
  // needs no branch of its own.
  xstd::Result<R> outcome = xstd::fail("window is released");
  {
    // The scope ends with this block, before the flushes, so the effect handlers do not run as
    // part of this window's update.
    const App::WindowUpdateScope updating = app_->enter_window_update(handle);
    if (window::Window* window = window_manager_.window(handle.id)) {
      if constexpr (std::is_void_v<R>) {
        std::invoke(std::forward<F>(f), *window, *app_);
        outcome = {};
      } else {
        outcome = std::invoke(std::forward<F>(f), *window, *app_);
      }
    }
  }
  // Effects go first: their handlers may still change windows, and flushing the windows afterwards
  // takes those changes in.
  flush_effects();
  flush_windows();
  return outcome;
}

}  // namespace zuda::app

//-----------------------------------------------------------------------------
// WeakApp
//-----------------------------------------------------------------------------

namespace zuda::app {

// The way in for update, read_entity and what builds on them. It fails only when the application
// can't be reached; otherwise the manager stays mutably borrowed for the whole of `body`, which
// must not enter again through a WeakApp. R can't be deduced and is named by the caller.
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

// Runs `f` inside update_app. The result is a value without reference, since a reference into the
// application would outlive the borrow.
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

// Goes through with_manager directly, without the update_app that WeakApp::update_entity has
// around it.
template <typename T, typename F>
auto WeakApp::read_entity(const entity::Entity<T>& entity, F&& f) const {
  using R = std::remove_cvref_t<std::invoke_result_t<F&&, const T&, entity::Context<T>&>>;
  return with_manager<R>(
      [&](AppManager& manager) -> R { return manager.app().read_entity(entity, std::forward<F>(f)); });
}

// Does its own upgrade and borrow instead of using with_manager, because AppManager::update_window
// already returns a Result and wrapping it would nest two. A missing application and a released
// window thus reach the caller through the same error channel.
template <typename F>
auto WeakApp::update_window(windowing::AnyWindowHandle window, F&& f) const {
  using R = std::remove_cvref_t<std::invoke_result_t<F&&, window::Window&, App&>>;
  auto cell = upgrade_app_manager();
  if (!cell) return xstd::Result<R>(std::unexpected(std::move(cell).error()));
  auto manager = (*cell)->borrow_mut();
  return manager->update_window(window, std::forward<F>(f));
}

// Returns a copy, so G must be copyable. The error result covers only an unreachable application;
// a global that was never set goes to missing_global instead.
template <typename G>
xstd::Result<G> WeakApp::global() const {
  return update([](AppManager& manager) -> G { return manager.app().template global<G>(); });
}

}  // namespace zuda::app

//-----------------------------------------------------------------------------
// Entity and WeakEntity
//-----------------------------------------------------------------------------

namespace zuda::entity {

template <typename T>
template <typename F>
decltype(auto) Entity<T>::update(app::App& app, F&& f, xlog::Location caller) const {
  return app.update_entity(*this, std::forward<F>(f), caller);
}

// Takes no lease and needs only a const App. The reference points to the state held by the entity
// manager, so it must not be kept across anything that may change or release the entity.
template <typename T>
const T& Entity<T>::read(const app::App& app, xlog::Location caller) const {
  return app.entity_manager().get(*this, caller);
}

// The return type depends on `f`: a void `f` gives a bool that says whether it ran, any other
// gives an optional holding its value. An `f` returning 3 yields optional 3, or an empty optional
// if the entity is gone.
template <typename T>
template <typename F>
auto WeakEntity<T>::update(app::App& app, F&& f) const {
  using R = std::invoke_result_t<F&&, T&, Context<T>&>;
  // The strong handle lasts until the function returns, so the entity can't be released while `f`
  // works on its state.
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

//-----------------------------------------------------------------------------
// Context: notify, emit, spawn and the registrations
//-----------------------------------------------------------------------------

namespace zuda::entity {

template <typename T>
void Context<T>::notify() {
  app_.notify_entity(entity_id());
}

template <typename T>
template <typename E>
  requires event::EmitsEvent<T, std::remove_cvref_t<E>>
void Context<T>::emit(E&& event) {
  // The event is stored as a value of its own, copied from an lvalue or moved from an rvalue,
  // because it is delivered after this call, when the caller's object may no longer exist.
  app_.notify_entity_event(entity_id(), std::remove_cvref_t<E>(std::forward<E>(event)));
}

// Both entities are held weakly, so the registration keeps neither alive. Once either is gone, the
// next notification returns false and the registration ends.
template <typename T>
template <typename U, typename F>
subscription::Subscription Context<T>::on_notify_entity(const Entity<U>& observed, F handler) {
  return app_.on_notify_entity(
      observed, [observer = weak_entity(), observed = observed.downgrade(),
                 handler = std::move(handler)](app::AppManager& manager) mutable {
        return manager.update_app([&](app::AppManager& manager) {
          auto observer_alive = observer.upgrade();
          auto observed_alive = observed.upgrade();
          if (!observer_alive || !observed_alive) return false;
          // Only the observer is leased here. The observed entity is passed as a handle, which the
          // handler can read or update through its context.
          manager.app().update_entity(*observer_alive,
                                      [&](T& state, Context& cx) { handler(state, *observed_alive, cx); });
          return true;
        });
      });
}

template <typename T>
template <typename E, typename F>
  requires event::EmitsEvent<T, E>
subscription::Subscription Context<T>::on_event(F handler) {
  // The emitter is this entity: the subscription lends its handle, so the
  // callback holds none and cannot keep the entity alive.
  return app_.template subscribe<E>(
      entity_, [handler = std::move(handler)](const Entity<T>& self, const E& event, app::App& app) mutable {
        // subscribe has already upgraded its weak emitter, so `self` is alive here and its state
        // can be leased for the handler.
        app.update_entity(self, [&](T& state, Context& cx) { handler(state, event, cx); });
      });
}

template <typename T>
template <typename E, typename U, typename F>
  requires event::EmitsEvent<U, E>
subscription::Subscription Context<T>::on_notify_entity_event(const Entity<U>& emitter, F handler) {
  return app_.template subscribe_internal<E>(
      emitter, [subscriber = weak_entity(), handler = std::move(handler)](const Entity<U>& emitter, const E& event,
                                                                          app::App& app) mutable {
        // The inner lambda returns void, so WeakEntity::update gives a bool: true while the
        // subscriber lives, false once it is gone. subscribe_internal passes that on, and the
        // listener ends with its subscriber.
        return subscriber.update(app, [&](T& state, Context& cx) { handler(state, emitter, event, cx); });
      });
}

template <typename T>
template <typename F>
auto Context<T>::spawn(F f, xlog::Location caller) {
  static_assert(std::is_invocable_v<F&, WeakEntity<T>, app::WeakApp>,
                "a spawned closure takes its handles by value: f(WeakEntity<T>, WeakApp) -> Future<R>");
  // Adapts the two-argument closure to the one-argument form App::spawn expects. The entity
  // travels as a weak handle, so a running task does not keep it alive.
  return app_.spawn(
      [f = std::move(f), entity = weak_entity()](app::WeakApp app) mutable {
        // The entity handle is moved out, so this closure is good for one call. `f` is called in
        // place and stays in the closure, which the job owns, so its captures remain for the
        // future it returned.
        return std::invoke(f, std::move(entity), std::move(app));
      },
      caller);
}

}  // namespace zuda::entity

//-----------------------------------------------------------------------------
// Event forwarding (zuda/event/propagate.h)
//-----------------------------------------------------------------------------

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
  // The event is const here and still belongs to the effect being handled, so the target gets a
  // copy of its own.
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
        // A false from emit_again ends the registration. A type mismatch would give false too, but
        // the listener is filed under E.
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
        // The result is dropped on purpose: the registration ends after this event even when the
        // target was already gone and nothing was emitted.
        detail::emit_again<E>(event, target, manager);
        return false;
      });
}

}  // namespace zuda::event
