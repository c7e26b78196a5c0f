#pragma once

// App: the application object. One per process, owned by the AppManager and
// reached only on the main thread; every handler, render call and task body
// receives it. It owns every entity (through its entity store), the effect
// queue, the globals and the subscriber sets of all observers and listeners.
//
// The update cycle:
// - All code that changes state runs inside an entry point that ends with a
//   flush (AppManager::update_app). Handlers never call observers directly:
//   notify_entity, notify_entity_event, notify_global, defer and the
//   registrations queue effects, and the flush handles them one at a time in
//   queue order, releasing dropped entities before each one. Effects queued
//   while handling are handled in the same flush.
// - A notification of an entity or a global that is already queued is not
//   queued again.
// - Observers and listeners become active through a deferred effect, so a new
//   registration misses effects queued before it.
// - Entities are reached only through handles. An update leases the state out
//   of the store for one closure and puts it back afterwards; reaching the same
//   entity again inside that closure stops the program.
//
// - Windows read entities while they draw; notifying an entity a window read
//   marks that window dirty (record_entities_accessed, notify_entity).
//
// Ownership: the App owns the store, the sets, the globals, the keymap and the
// action registry exclusively; it shares the platform with the runner, and the
// asset manager, HTTP client and focus map with whoever asked for them.
// Stored callbacks hold other entities through weak handles unless they are
// meant to keep them alive. Contexts (zuda/entity/context.h) borrow the App
// for one closure and are never stored.
//
// Index of this header:
//   - Callback forms of the subscriber sets
//   - App: entities / effects / observers and events / globals / sets /
//     executors and tasks / windows / actions and key bindings / focus /
//     platform services / lifecycle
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

#include <filesystem>
#include <memory>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "xlog/location.h"
#include "xlog/xlog.h"
#include "xstd/type_id.h"
#include "zuda/action/action.h"
#include "zuda/action/action_manager.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/menu.h"
#include "zuda/clipboard/clipboard_item.h"
#include "zuda/dispatch/dispatch_phase.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/future/future.h"
#include "zuda/keymap/key_binding.h"
#include "zuda/keymap/keymap.h"
#include "zuda/app/effect.h"
#include "zuda/app/weak_app.h"
#include "zuda/entity/any_entity.h"
#include "zuda/entity/entity.h"
#include "zuda/entity/entity_id.h"
#include "zuda/entity/entity_manager.h"
#include "zuda/event/event_emitter.h"
#include "zuda/forward.h"
#include "zuda/subscription/subscriber_set.h"
#include "zuda/subscription/subscription.h"
#include "zuda/util/any_box.h"
#include "zuda/util/borrow_cell.h"
#include "zuda/window/window_id.h"
#include "zuda/window/window_invalidator.h"
#include "xstd/shared_string.h"

namespace zuda::focus {
class FocusHandleMap;
}

namespace zuda::platform {
class Platform;
class PlatformDisplay;
class PlatformKeyboardLayout;
struct PathPromptOptions;
struct Credentials;
}  // namespace zuda::platform

namespace zuda::window {
class Window;
class WindowBuilder;
}  // namespace zuda::window

namespace zuda::entity {
template <typename T>
class Context;
}

namespace zuda::app {

//-----------------------------------------------------------------------------
// Callback forms of the subscriber sets
//-----------------------------------------------------------------------------

// Entity and global observers: return whether to stay subscribed.
using ObserverCallback = std::move_only_function<bool(AppManager&)>;
// Event listeners receive the event boxed with its type; return whether to stay.
using EventCallback = std::move_only_function<bool(const util::AnyBox& event, AppManager&)>;
// An event listener accepts events of one type only.
struct EventListener {
  xstd::TypeId event_type;
  EventCallback callback;
};
// Run once when the entity is released, with its state before it is destroyed.
using ReleaseListener = std::move_only_function<void(util::AnyBox& state, AppManager&)>;
// Run for each entity of a type when it is created (after its state is
// stored), with the window whose update created it, if any.
using NewEntityObserver = std::move_only_function<void(entity::AnyEntity entity, window::Window* window, App&)>;
// A deferred step of the effect queue.
using DeferredCallback = std::move_only_function<void(AppManager&)>;

using EntityObservers = subscription::SubscriberSet<entity::EntityId, ObserverCallback>;
using EntityEventListeners = subscription::SubscriberSet<entity::EntityId, EventListener>;
using ReleaseListeners = subscription::SubscriberSet<entity::EntityId, ReleaseListener>;
using NewEntityObservers = subscription::SubscriberSet<xstd::TypeId, NewEntityObserver>;
using GlobalObservers = subscription::SubscriberSet<xstd::TypeId, ObserverCallback>;

// Sets with no key hold one list.
using NoKey = std::monostate;

namespace detail {
// For templates of this header, where Window is incomplete.
window::AnyWindowHandle window_handle_of(const window::Window& window);
}  // namespace detail

// Application-wide action listeners receive every dispatch of their action
// type, in both phases.
using GlobalActionListener = std::move_only_function<void(const action::Action&, dispatch::DispatchPhase, App&)>;
// Run after each keyboard layout change; return whether to stay.
using KeyboardLayoutObserver = std::move_only_function<bool(App&)>;
// Run once at shutdown; shutdown waits (a bounded time) for the future.
using QuitObserver = std::move_only_function<future::Future<void>(AppManager&)>;
// Run by App::restart; return whether to stay.
using RestartObserver = std::move_only_function<bool(App&)>;
// Run when a window is removed, with the window before it is destroyed.
using WindowClosedObserver = std::move_only_function<void(window::Window&, AppManager&)>;

using KeyboardLayoutObservers = subscription::SubscriberSet<NoKey, KeyboardLayoutObserver>;
using QuitObservers = subscription::SubscriberSet<NoKey, QuitObserver>;
using RestartObservers = subscription::SubscriberSet<NoKey, RestartObserver>;
using WindowClosedObservers = subscription::SubscriberSet<NoKey, WindowClosedObserver>;

//-----------------------------------------------------------------------------
// App
//-----------------------------------------------------------------------------

class App {
 public:
  // Without a platform (AppManager's default constructor).
  App();
  // Asks the platform for its keyboard layout and builds the action registry
  // from the load-time registrations. AppManager::create attaches the weak
  // handle (and with it the executors over the platform's dispatcher).
  App(std::shared_ptr<asset::AssetManager> asset_manager,
      std::shared_ptr<http_client::HttpClient> http_client, std::shared_ptr<platform::Platform> platform,
      std::shared_ptr<PendingWindows> pending_windows);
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

  // Marks the entity changed. The windows that read it during their last
  // draw are marked dirty; its observers run in the next flush, unless every
  // window that read it is drawing (then it is only recorded there).
  void notify_entity(entity::EntityId id);

  // After a draw: `window` read exactly `read`, replacing what it read before.
  void record_entities_accessed(window::WindowId window, const window::WindowInvalidator& invalidator,
                                const entity::EntityIdSet& read);

  // Queues `event` as emitted by `emitter`; no coalescing.
  template <typename E>
  void notify_entity_event(entity::EntityId emitter, E event) {
    push_effect(Effect::NotifyEntityEvent{emitter, util::AnyBox::make<E>(std::move(event))});
  }

  // Asks every window to redraw everything.
  void refresh();

  // Runs `callback` when the flush reaches it.
  void defer(DeferredCallback callback);

  // ---- Observers and events ----------------------------------------------
  // Every registration is active from its deferred activation effect on and
  // lasts until its Subscription is destroyed, its callback declines, or its
  // key entity is released.

  // Registers an event listener for `emitter` (the untyped core of the event
  // registrations below).
  subscription::Subscription new_subscription(entity::EntityId emitter, EventListener listener);

  // `callback(AppManager&) -> bool` runs for every notification of `observed`.
  template <typename F>
  subscription::Subscription on_notify_entity(const entity::AnyEntity& observed, F callback);

  // One registration per id, each with its own copy of `callback`.
  template <typename F>
  std::vector<subscription::Subscription> on_notify_entity_ids(std::span<const entity::EntityId> ids,
                                                               const F& callback);

  // `handler(T&, Context<T>&)` runs inside an update of `observed` for every
  // notification. The registration holds `observed` strongly: it keeps the
  // entity alive until the Subscription is destroyed.
  template <typename T, typename F>
  subscription::Subscription on_notify_entity_object(const entity::Entity<T>& observed, F handler);

  // `handler(const E&, App&)` runs for every E that `emitter` emits.
  template <typename E, typename T, typename F>
    requires event::EmitsEvent<T, E>
  subscription::Subscription on_notify_entity_event(const entity::Entity<T>& emitter, F handler);

  // Registers `callback` as it is for events of the type `event_type`.
  template <typename T>
  subscription::Subscription on_notify_entity_event_type_id(const entity::Entity<T>& emitter,
                                                            xstd::TypeId event_type, EventCallback callback);

  // `handler(const Entity<T>& emitter, const E&, App&)` runs for every E that
  // `emitter` emits while the emitter is alive. The registration holds the
  // emitter weakly.
  template <typename E, typename T, typename F>
    requires event::EmitsEvent<T, E>
  subscription::Subscription subscribe(const entity::Entity<T>& emitter, F handler);

  // As subscribe, with a handler that returns whether to stay subscribed.
  template <typename E, typename T, typename F>
    requires event::EmitsEvent<T, E>
  subscription::Subscription subscribe_internal(const entity::Entity<T>& emitter, F handler);

  // ---- Globals -----------------------------------------------------------
  // At most one value per type, owned by the App until replaced.

  // Stops the program with "no global of type <G> exists" when there is none.
  template <typename G>
  const G& global(xlog::Location caller = xlog::Location::current()) const;

  // Queues a notification of G (even when the caller only reads), then the
  // same lookup as global().
  template <typename G>
  G& global_mut(xlog::Location caller = xlog::Location::current());

  // Queues a notification of G, then returns the global, inserting G's
  // default value when there is none.
  template <typename G>
  G& global_or_default_mut();

  // Stores `value` as the global of its type; a previous one is destroyed
  // after the new one is stored. Queues no notification.
  template <typename G>
  void set_global(G value);

  // Queues a notification of the global of `type` (coalesced).
  void notify_global(xstd::TypeId type);

  // ---- Subscriber sets ---------------------------------------------------
  // For code that registers into a set directly (windows, release hooks).

  EntityObservers& entity_observers() { return entity_observers_; }
  EntityEventListeners& entity_event_listeners() { return entity_event_listeners_; }
  ReleaseListeners& release_listeners() { return release_listeners_; }
  NewEntityObservers& new_entity_observers() { return new_entity_observers_; }
  GlobalObservers& global_observers() { return global_observers_; }

  // The queue, for inspection.
  const std::deque<Effect>& pending_effects() const { return pending_effects_; }

  // ---- Executors and tasks -----------------------------------------------
  // The executors run over the platform's dispatcher (AppManager::create). An
  // App made without one (AppManager's default constructor, for code that
  // only uses entities) stops the program when asked for them.

  // While the application is quitting this first logs the error record of a
  // spawn after quit, then returns the executor all the same.
  const executor::ForegroundExecutor& foreground_executor(xlog::Location caller = xlog::Location::current()) const;
  const executor::BackgroundExecutor& background_executor() const;

  // A copy of the application's own weak handle.
  WeakApp downgrade() const { return this_app_; }

  // Starts a main-thread job that calls `f(WeakApp&)` at its first poll and
  // awaits the Future<R> it returns; returns the Task<R>. Never runs f inside
  // spawn. Between awaits the job comes back to the application only through
  // its WeakApp. While the application is quitting it logs an error record
  // and spawns all the same.
  template <typename F>
  auto spawn(F f, xlog::Location caller = xlog::Location::current());

  // True only while shutdown waits for the quit observers.
  bool quitting() const { return quitting_; }
  void set_quitting(bool quitting) { quitting_ = quitting; }

  // ---- Windows -----------------------------------------------------------

  // Queues a window; it opens at the end of the current update.
  void new_window(window::WindowBuilder builder);

  // `f(T&, Context<T>&)` runs on `entity` when the window `handle` is
  // removed. Active at once, until the Subscription goes.
  template <typename T, typename F>
  subscription::Subscription on_window_handle_close(window::AnyWindowHandle handle, const entity::Entity<T>& entity,
                                                    F f);

  // The windows whose update is running, innermost last.
  const std::vector<window::AnyWindowHandle>& window_update_stack() const { return window_update_stack_; }

  // ---- Actions and key bindings ------------------------------------------

  const action::ActionManager& action_manager() const { return *action_manager_; }
  const std::shared_ptr<util::BorrowCell<keymap::Keymap>>& keymap() const { return keymap_; }

  // Pushes the bindings into the keymap and queues a refresh of every window.
  void add_key_bindings(std::vector<keymap::KeyBinding> bindings);

  // `listener(const A&, App&)` handles every A dispatched through the
  // application (menus), in the bubble phase.
  template <action::ActionType A, typename F>
  void on_action(F listener);
  // The listeners by action type, for code that listens in both phases.
  std::unordered_map<xstd::TypeId, std::vector<GlobalActionListener>>& global_action_listeners() {
    return global_action_listeners_;
  }
  // One phase of the listeners of the action's type: capture in registration
  // order, bubble in reverse, each pass ending once propagation is stopped.
  // Listeners registered during the pass join the list after it and run from
  // the next dispatch on.
  void dispatch_global_action(const action::Action& action, dispatch::DispatchPhase phase);

  // Ends the current dispatch after the running listener.
  void stop_propagation() { propagate_event_ = false; }
  bool propagate_event() const { return propagate_event_; }
  void set_propagate_event(bool propagate) { propagate_event_ = propagate; }

  // ---- Focus -------------------------------------------------------------

  focus::FocusHandle new_focus_handle();
  const std::shared_ptr<focus::FocusHandleMap>& focus_handles() const { return focus_handles_; }

  // ---- Platform services -------------------------------------------------
  // Forwarded to the platform. An App made without one stops the program
  // when asked for these.

  platform::Platform& platform() const;
  std::shared_ptr<http_client::HttpClient> http_client() const { return http_client_; }
  const std::shared_ptr<asset::AssetManager>& asset_manager() const { return asset_manager_; }
  void set_asset_manager(std::shared_ptr<asset::AssetManager> asset_manager);

  void write_to_clipboard(clipboard::ClipboardItem item);
  std::optional<clipboard::ClipboardItem> read_from_clipboard();
  future::Task<xstd::Result<void>> write_credentials(std::string url, std::string username,
                                                     std::vector<std::uint8_t> password);
  future::Task<xstd::Result<std::optional<platform::Credentials>>> read_credentials(std::string url);
  future::Task<xstd::Result<void>> delete_credentials(std::string url);
  std::shared_ptr<platform::PlatformDisplay> primary_display() const;
  void open_url(std::string_view url);
  geometry::Point<geometry::Pixels> mouse_position() const;
  xstd::Result<std::filesystem::path> app_path() const;
  future::Task<xstd::Result<std::optional<std::vector<std::filesystem::path>>>> prompt_for_paths(
      platform::PathPromptOptions options);  // none when the user cancelled

  const platform::PlatformKeyboardLayout& keyboard_layout() const;
  // `observer(App&) -> bool` runs after each keyboard layout change. Active at once.
  subscription::Subscription on_keyboard_layout_change(KeyboardLayoutObserver observer);

  // ---- Lifecycle ---------------------------------------------------------

  // Asks the platform to quit; shutdown follows through its quit handler.
  void quit();
  // `observer(AppManager&) -> Future<void>` runs once at shutdown. Active at once.
  subscription::Subscription on_app_quit(QuitObserver observer);

  void set_restart_path(std::filesystem::path path) { restart_path_ = std::move(path); }
  // Runs the restart observers, then restarts through the platform with the
  // restart path (taken: a second restart passes none).
  void restart();
  // `observer(App&) -> bool` runs at each restart. Active at once.
  subscription::Subscription on_app_restart(RestartObserver observer);

 private:
  friend class AppManager;

  // Inserts into `set`, activating the subscriber through a deferred effect.
  template <typename Set, typename Key, typename Callback>
  subscription::Subscription insert_deferred(Set& set, Key key, Callback callback);

  util::AnyBox* find_global(xstd::TypeId type);
  const util::AnyBox* find_global(xstd::TypeId type) const;
  [[noreturn]] static void missing_global(std::string_view type_name, xlog::Location caller);
  const executor::ForegroundExecutor& checked_foreground_executor() const;

  // Inserts into `set`, active at once.
  template <typename Set, typename Callback>
  subscription::Subscription insert_active(Set& set, Callback callback);

  // Declared in the order of the application record. The executors are
  // this_app_'s.
  std::unordered_map<xstd::TypeId, std::vector<GlobalActionListener>> global_action_listeners_;
  std::shared_ptr<action::ActionManager> action_manager_;
  std::shared_ptr<asset::AssetManager> asset_manager_;
  std::shared_ptr<focus::FocusHandleMap> focus_handles_;
  std::unordered_map<xstd::TypeId, util::AnyBox> globals_;
  std::shared_ptr<http_client::HttpClient> http_client_;
  std::unique_ptr<platform::PlatformKeyboardLayout> keyboard_layout_;
  KeyboardLayoutObservers keyboard_layout_observers_;
  std::shared_ptr<util::BorrowCell<keymap::Keymap>> keymap_;
  ReleaseListeners release_listeners_;
  entity::EntityManager entity_manager_;
  // Which windows read each entity during their last draw, and the reverse.
  using InvalidatorsByWindow = std::unordered_map<window::WindowId, window::WindowInvalidator, window::WindowIdHash>;
  std::unordered_map<entity::EntityId, InvalidatorsByWindow, entity::EntityIdHash> window_invalidators_by_entity_;
  std::unordered_map<window::WindowId, entity::EntityIdSet, window::WindowIdHash> entities_read_by_window_;
  GlobalObservers global_observers_;
  EntityObservers entity_observers_;
  EntityEventListeners entity_event_listeners_;
  NewEntityObservers new_entity_observers_;
  std::deque<Effect> pending_effects_;
  std::unordered_set<xstd::TypeId> pending_global_notifications_;
  std::unordered_set<entity::EntityId, entity::EntityIdHash> pending_entity_notifications_;
  std::shared_ptr<platform::Platform> platform_;
  QuitObservers quit_observers_;
  RestartObservers restart_observers_;
  std::optional<std::filesystem::path> restart_path_;
  WindowClosedObservers window_closed_observers_;
  WeakApp this_app_;  // attached by AppManager::create
  std::shared_ptr<PendingWindows> pending_windows_;
  std::vector<window::AnyWindowHandle> window_update_stack_;
  bool propagate_event_ = false;
  bool quitting_ = false;

  // Bookkeeping of the runaway-flush check (builds with assertions).
  std::uint32_t flush_depth_ = 0;
  std::uint64_t effects_this_flush_ = 0;
  bool runaway_flush_reported_ = false;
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
  std::optional<window::AnyWindowHandle> window;
  if (!window_update_stack_.empty()) window = window_update_stack_.back();
  push_effect(Effect::NewEntity{handle, xstd::TypeId::of<T>(), window});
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

template <typename Set, typename Key, typename Callback>
subscription::Subscription App::insert_deferred(Set& set, Key key, Callback callback) {
  auto inserted = set.insert(std::move(key), std::move(callback));
  defer([activate = std::move(inserted.second)](AppManager&) mutable { activate(); });
  return std::move(inserted.first);
}

template <typename Set, typename Callback>
subscription::Subscription App::insert_active(Set& set, Callback callback) {
  auto [subscription, activate] = set.insert(NoKey{}, std::move(callback));
  activate();
  return std::move(subscription);
}

template <typename T, typename F>
subscription::Subscription App::on_window_handle_close(window::AnyWindowHandle handle,
                                                       const entity::Entity<T>& entity, F f) {
  return insert_active(window_closed_observers_,
                       WindowClosedObserver([handle, entity = entity, f = std::move(f)](
                                                window::Window& closed, AppManager& manager) mutable {
                         if (detail::window_handle_of(closed) != handle) return;
                         manager.app().update_entity(entity, f);
                       }));
}

template <action::ActionType A, typename F>
void App::on_action(F listener) {
  global_action_listeners_[xstd::TypeId::of<A>()].push_back(
      [listener = std::move(listener)](const action::Action& action, dispatch::DispatchPhase phase,
                                       App& app) mutable {
        if (phase != dispatch::DispatchPhase::Bubble) return;
        if (const A* typed = action.as<A>()) listener(*typed, app);
      });
}

template <typename F>
subscription::Subscription App::on_notify_entity(const entity::AnyEntity& observed, F callback) {
  return insert_deferred(entity_observers_, observed.entity_id(), ObserverCallback(std::move(callback)));
}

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
  XLOG_DEBUG_T("zuda::app::app::entity", "notify_entity_event_callbacks.len={}, notify_name={}",
               entity_event_listeners_.len(), xstd::debug_quoted(entity::Entity<T>::type_name()));
  return new_subscription(emitter.entity_id(), EventListener{event_type, std::move(callback)});
}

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

template <typename E, typename T, typename F>
  requires event::EmitsEvent<T, E>
subscription::Subscription App::subscribe_internal(const entity::Entity<T>& emitter, F handler) {
  return new_subscription(
      emitter.entity_id(),
      EventListener{xstd::TypeId::of<E>(), [emitter = emitter.downgrade(), handler = std::move(handler)](
                                               const util::AnyBox& event, AppManager& manager) mutable -> bool {
                      const E* typed = event.downcast<E>();
                      if (typed == nullptr) xlog::fatal("invalid event type");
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
  if (value == nullptr) missing_global(xstd::type_name<G>(), caller);
  return *value->downcast<G>();
}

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

// The task operations need App and Context complete.
#include "zuda/app/futures.h"
