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
// - Every field has one owner, the App: the AppManager, windows and the
//   platform reach them through the operations below (a window-update scope,
//   a dispatch scope, the flush steps), never by writing them.
//
// Ownership: the App owns the store, the sets, the globals, the keymap and the
// action registry exclusively; it shares the platform with the runner, and the
// asset manager and focus map with whoever asked for them. Services of the
// layers above (the async runtime, the HTTP client) are globals they install.
// Stored callbacks hold other entities through weak handles unless they are
// meant to keep them alive. Contexts (zuda/entity/context.h) borrow the App
// for one closure and are never stored.
//
// This header declares App; its member templates, and those of Context and
// WeakApp, are defined in zuda/app/app_templates.h, once every class is
// complete. Code that calls them includes that header.
//
// Index of this header:
//   - Callback forms of the subscriber sets
//   - App: entities / effects / observers and events / globals / executors
//     and tasks / windows / actions and key bindings / dispatch / focus /
//     platform services / lifecycle / the effect flush

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "xlog/location.h"
#include "xstd/error.h"
#include "xstd/type_id.h"
#include "xstd/unique_function.h"
#include "zuda/Forward.h"
#include "zuda/action/action.h"
#include "zuda/app/effect.h"
#include "zuda/app/weak_app.h"
#include "zuda/asset/asset.h"
#include "zuda/asset/asset_cache.h"
#include "zuda/asset/http_fetcher.h"
#include "zuda/clipboard/clipboard_item.h"
#include "zuda/dispatch/dispatch_phase.h"
#include "zuda/dispatch/propagation.h"
#include "zuda/entity/any_entity.h"
#include "zuda/entity/entity.h"
#include "zuda/entity/entity_id.h"
#include "zuda/entity/entity_manager.h"
#include "zuda/event/event_emitter.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/future/future.h"
#include "zuda/future/task.h"
#include "zuda/keymap/key_binding.h"
#include "zuda/layout/layout_id.h"
#include "zuda/subscription/subscriber_set.h"
#include "zuda/subscription/subscription.h"
#include "zuda/util/any_box.h"
#include "zuda/util/borrow_cell.h"
#include "zuda/windowing/window_id.h"
#include "zuda/app/window_invalidator.h"

namespace zuda::action {
class ActionManager;
}

namespace zuda::svg {
class SvgRenderer;
}  // namespace zuda::svg

namespace zuda::focus {
class FocusHandleMap;
}

namespace zuda::dispatch {
struct KeystrokeEvent;
}

namespace zuda::keymap {
class Keymap;
}

namespace zuda::platform {
class PlatformKeyboardLayout;
struct PathPromptOptions;
struct Credentials;
}  // namespace zuda::platform

namespace zuda::prompt {
class PromptBuilder;
}

namespace zuda::testing {
class AppPeer;
}

namespace zuda::app {

struct Drag;  // drag.h: what the user drags across windows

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
using NewEntityObserver = xstd::UniqueFunction<void(entity::AnyEntity entity, window::Window* window, App&)>;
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
// For templates over App, where Window is incomplete.
windowing::AnyWindowHandle window_handle_of(const window::Window& window);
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
using WindowClosedObserver = xstd::UniqueFunction<void(window::Window&, AppManager&)>;
// Sees each key-down a window dispatches before its bindings; returns whether to stay.
using KeystrokeInterceptor = xstd::UniqueFunction<bool(const dispatch::KeystrokeEvent&, window::Window&, App&)>;

using KeyboardLayoutObservers = subscription::SubscriberSet<NoKey, KeyboardLayoutObserver>;
using QuitObservers = subscription::SubscriberSet<NoKey, QuitObserver>;
using RestartObservers = subscription::SubscriberSet<NoKey, RestartObserver>;
using WindowClosedObservers = subscription::SubscriberSet<NoKey, WindowClosedObserver>;
using KeystrokeInterceptors = subscription::SubscriberSet<NoKey, KeystrokeInterceptor>;

//-----------------------------------------------------------------------------
// App
//-----------------------------------------------------------------------------

class App {
 public:
  // Without a platform (AppManager's default constructor). Windows queued by
  // new_window go to `pending_windows`, which the manager drains.
  explicit App(std::shared_ptr<PendingWindows> pending_windows);
  // Asks the platform for its keyboard layout and builds the action registry
  // from the load-time registrations. AppManager::create attaches the weak
  // handle (and with it the executors over the platform's dispatcher).
  App(std::shared_ptr<asset::AssetManager> asset_manager, std::shared_ptr<platform::Platform> platform,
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
  // Runs `f(App&)` and reports every entity read or updated while it ran,
  // also those something read before: {result, recorded}, where recorded
  // tells apart what a nested entities_read_by took (EntityManager::Recorded).
  template <typename F>
  auto entities_read_by(F&& f);

  // ---- Effects -----------------------------------------------------------

  // Queues an effect. A NotifyEntity or NotifyGlobal whose entity or global
  // already has one queued is discarded.
  void push_effect(Effect effect);

  // Marks the entity changed. The windows that read it during their last
  // draw are marked dirty; its observers run in the next flush, unless every
  // window that read it is drawing (then it is only recorded there).
  void notify_entity(entity::EntityId id);

  // Whether `window` read the entity during its last draw: a notification
  // of it makes that window draw again.
  bool read_by_window(entity::EntityId id, windowing::WindowId window) const;

  // After a draw: `window` read exactly `read`, replacing what it read before.
  void record_entities_accessed(windowing::WindowId window, const app::WindowInvalidator& invalidator,
                                const entity::EntityIdSet& read);

  // Queues `event` as emitted by `emitter`; no coalescing.
  template <typename E>
  void notify_entity_event(entity::EntityId emitter, E event) {
    push_effect(Effect::NotifyEntityEvent{emitter, util::AnyBox::make<E>(std::move(event))});
  }

  // Asks every window to redraw everything.
  void refresh();

  // Runs `callback` when the flush reaches it. An exception that escapes it
  // stops the program naming `caller`.
  void defer(DeferredCallback callback, xlog::Location caller = xlog::Location::current());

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
  // Takes the application's own weak handle, once its manager is in its
  // cell (AppManager::create).
  void attach(WeakApp this_app) { this_app_ = std::move(this_app); }

  // Starts a main-thread job that calls `f(WeakApp)` at its first poll and
  // awaits the Future<R> it returns; returns the Task<R>. Never runs f inside
  // spawn. The job owns f and hands it its own WeakApp by value, so f's
  // coroutine may keep it across suspensions and pass it on; between awaits
  // the job comes back to the application only through it. While the
  // application is quitting it logs an error record and spawns all the same.
  template <typename F>
  auto spawn(F f, xlog::Location caller = xlog::Location::current());

  // True only while shutdown waits for the quit observers.
  bool quitting() const { return quitting_; }

  // ---- Windows -----------------------------------------------------------

  // Queues a window; it opens at the end of the current update.
  void new_window(window::WindowBuilder builder);

  // `f(T&, Context<T>&)` runs on `entity` when the window `handle` is
  // removed. Active at once, until the Subscription goes.
  template <typename T, typename F>
  subscription::Subscription on_window_handle_close(windowing::AnyWindowHandle handle, const entity::Entity<T>& entity,
                                                    F f);

  // The windows whose update is running, innermost last.
  const std::vector<windowing::AnyWindowHandle>& window_update_stack() const { return window_update_stack_; }

  // Names `handle` as the window being updated until the scope ends
  // (entities created meanwhile are reported with it).
  class [[nodiscard]] WindowUpdateScope {
   public:
    WindowUpdateScope(const WindowUpdateScope&) = delete;
    WindowUpdateScope& operator=(const WindowUpdateScope&) = delete;
    ~WindowUpdateScope() { app_.window_update_stack_.pop_back(); }

   private:
    friend class App;
    explicit WindowUpdateScope(App& app) : app_(app) {}
    App& app_;
  };
  WindowUpdateScope enter_window_update(windowing::AnyWindowHandle handle);

  // `observer(Window&, AppManager&)` runs after each window has left the
  // window manager, with the window before it is destroyed. Active at once.
  subscription::Subscription on_window_closed(WindowClosedObserver observer);

  // A window left the window manager: the window-closed observers run with
  // it, and what it read during its last draw is forgotten.
  void window_closed(window::Window& closed, AppManager& manager);

  // Replaces the active drag (drag.h); the previous one is dropped.
  void set_drag(Drag drag);
  // The drag in progress, if any.
  const Drag* active_drag() const { return active_drag_.get(); }
  // Ends the drag in progress, if any (it is dropped).
  void clear_drag();

  // The list a window's request_layout gathers a node's children in; it
  // keeps its allocation from one request to the next.
  std::vector<layout::LayoutId>& layout_id_buffer() { return layout_id_buffer_; }

  // The builder of in-window prompts (zuda/prompt/prompt_builder.h), the
  // default one unless replaced. Window::prompt takes it out while it builds
  // a prompt (none: one is being built) and puts it back.
  void set_prompt_builder(prompt::PromptBuilder builder);
  std::unique_ptr<prompt::PromptBuilder> take_prompt_builder();

  // ---- Actions and key bindings ------------------------------------------

  const action::ActionManager& action_manager() const { return *action_manager_; }
  const std::shared_ptr<util::BorrowCell<keymap::Keymap>>& keymap() const { return keymap_; }

  // Pushes the bindings into the keymap and queues a refresh of every window.
  void add_key_bindings(std::vector<keymap::KeyBinding> bindings);

  // `listener(const A&, App&)` handles every A dispatched through the
  // application (menus), in the bubble phase.
  template <action::ActionType A, typename F>
  void on_action(F listener);
  // For code that listens in both phases: `listener` receives every action
  // of `type` dispatched through the application, in each phase.
  void add_global_action_listener(xstd::TypeId type, GlobalActionListener listener);
  // Whether an application-wide listener listens for actions of `type`.
  bool listens_for_action(xstd::TypeId type) const { return global_action_listeners_.contains(type); }
  // One phase of the listeners of the action's type, within the dispatch
  // whose flag is `propagation`: capture in registration order, bubble in
  // reverse, each pass ending once propagation is stopped. Listeners
  // registered during the pass join the list after it and run from the next
  // dispatch on.
  void dispatch_global_action(const action::Action& action, dispatch::DispatchPhase phase,
                              const dispatch::Propagation& propagation);

  // `interceptor(const KeystrokeEvent&, Window&, App&)` sees every key-down
  // a window dispatches, before the window matches it against the bindings;
  // stopping propagation leaves the bindings unmatched (the key listeners
  // still run). It stays while it returns true and its subscription lives.
  // Active at once.
  subscription::Subscription intercept_keystrokes(KeystrokeInterceptor interceptor);
  // One pass over the interceptors, within the window's key dispatch.
  void call_keystroke_interceptors(const dispatch::KeystrokeEvent& event, window::Window& window);

  // ---- Dispatch ----------------------------------------------------------
  // Each key, mouse or action dispatch owns its propagation flag, in the
  // DispatchScope it runs under, and reads it after each listener. The
  // calls below are how a listener reaches the dispatch it runs in: they act
  // on the innermost scope, so a dispatch a listener begins (an action
  // dispatched inside a key dispatch) has its own flag and leaves the outer
  // one as it was. Outside any dispatch they change nothing and
  // propagate_event() is false.

  class [[nodiscard]] DispatchScope {
   public:
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
    ~DispatchScope() { app_.dispatches_.pop_back(); }

    // This dispatch's flag, for its loops.
    dispatch::Propagation& propagation() { return propagation_; }

   private:
    friend class App;
    // Made in place by begin_dispatch (never copied or moved), so the App
    // can keep the flag's address.
    explicit DispatchScope(App& app) : app_(app) { app_.dispatches_.push_back(&propagation_); }
    App& app_;
    dispatch::Propagation propagation_;
  };
  // Begins a dispatch, propagating, that ends with the scope.
  DispatchScope begin_dispatch();

  // Ends the current dispatch after the running listener.
  void stop_propagation() { set_propagate_event(false); }
  bool propagate_event() const { return !dispatches_.empty() && dispatches_.back()->on(); }
  void set_propagate_event(bool propagate) {
    if (dispatches_.empty()) return;
    if (propagate) {
      dispatches_.back()->resume();
    } else {
      dispatches_.back()->stop();
    }
  }

  // ---- Focus -------------------------------------------------------------

  focus::FocusHandle new_focus_handle();
  const std::shared_ptr<focus::FocusHandleMap>& focus_handles() const { return focus_handles_; }

  // ---- Platform services -------------------------------------------------
  // Forwarded to the platform. An App made without one stops the program
  // when asked for these.

  platform::Platform& platform() const;
  // The application's font registry, over the platform's text system.
  const std::shared_ptr<text_system::TextSystem>& text_system() const;
  const std::shared_ptr<asset::AssetManager>& asset_manager() const { return asset_manager_; }
  // Also replaces the SVG renderer with one over the new manager.
  void set_asset_manager(std::shared_ptr<asset::AssetManager> asset_manager);
  // Rasterises SVG icons and images from the asset manager.
  const std::shared_ptr<const svg::SvgRenderer>& svg_renderer() const { return svg_renderer_; }
  // Fetches images by web address; fails every fetch until the program
  // installs an adapter over its HTTP client.
  const std::shared_ptr<asset::HttpFetcher>& http_fetcher() const { return http_fetcher_; }
  void set_http_fetcher(std::shared_ptr<asset::HttpFetcher> fetcher) { http_fetcher_ = std::move(fetcher); }

  // ---- Assets ------------------------------------------------------------

  // The shared load of `source` as asset A (asset/asset.h), and whether this
  // call started it. The first call for a source spawns A's load on the
  // background executor; the load is kept, with its result, keyed by A and
  // the source itself, while it is asked for (asset/asset_cache.h).
  template <asset::AssetType A>
  std::pair<future::SharedTask<typename A::Output>, bool> fetch_asset(const typename A::Source& source);
  // What fetch_asset keeps.
  const asset::AssetCache& asset_cache() const { return asset_cache_; }

  void write_to_clipboard(clipboard::ClipboardItem item);
  std::optional<clipboard::ClipboardItem> read_from_clipboard();
  void write_to_primary(clipboard::ClipboardItem item);
  std::optional<clipboard::ClipboardItem> read_from_primary();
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
  // The platform reports a new layout: takes it, then runs the observers.
  void keyboard_layout_changed();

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

  // Shutdown: takes the quit observers and calls each, returning their
  // futures. Between begin_quitting and end_quitting, while shutdown waits
  // for those futures, quitting() is true.
  std::vector<future::Future<void>> take_quit_futures(AppManager& manager);
  void begin_quitting() { quitting_ = true; }
  void end_quitting() { quitting_ = false; }

  // ---- The effect flush (AppManager::flush_effects) ----------------------

  // Releases the entities whose last handle went: their listeners and
  // observers are discarded, their release listeners run, their states are
  // destroyed; repeated while that drops more.
  void release_dropped_entities(AppManager& manager);
  // The next queued effect, taken off the queue; none when it is empty.
  std::optional<Effect> take_next_effect();
  // Runs what the effect stands for: observers, listeners, a deferred step.
  void handle_effect(Effect effect, AppManager& manager);

 private:
  friend class testing::AppPeer;  // what tests inspect or drive directly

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

  // First, so destroyed last: the globals and entities below (the async
  // runtime, states that hold platform windows, timers or callbacks) lean on
  // the platform while they go.
  std::shared_ptr<platform::Platform> platform_;
  std::shared_ptr<text_system::TextSystem> text_system_;  // made from platform_
  // The rest in the order of the application record. The executors are
  // this_app_'s.
  std::unordered_map<xstd::TypeId, std::vector<GlobalActionListener>> global_action_listeners_;
  std::shared_ptr<action::ActionManager> action_manager_;
  std::shared_ptr<asset::AssetManager> asset_manager_;
  std::shared_ptr<focus::FocusHandleMap> focus_handles_;
  std::unordered_map<xstd::TypeId, util::AnyBox> globals_;
  std::unique_ptr<platform::PlatformKeyboardLayout> keyboard_layout_;
  KeyboardLayoutObservers keyboard_layout_observers_;
  std::shared_ptr<util::BorrowCell<keymap::Keymap>> keymap_;
  ReleaseListeners release_listeners_;
  entity::EntityManager entity_manager_;
  // Which windows read each entity during their last draw, and the reverse.
  using InvalidatorsByWindow = std::unordered_map<windowing::WindowId, app::WindowInvalidator, windowing::WindowIdHash>;
  std::unordered_map<entity::EntityId, InvalidatorsByWindow, entity::EntityIdHash> window_invalidators_by_entity_;
  std::unordered_map<windowing::WindowId, entity::EntityIdSet, windowing::WindowIdHash> entities_read_by_window_;
  GlobalObservers global_observers_;
  EntityObservers entity_observers_;
  EntityEventListeners entity_event_listeners_;
  NewEntityObservers new_entity_observers_;
  std::deque<Effect> pending_effects_;
  std::unordered_set<xstd::TypeId> pending_global_notifications_;
  std::unordered_set<entity::EntityId, entity::EntityIdHash> pending_entity_notifications_;
  QuitObservers quit_observers_;
  RestartObservers restart_observers_;
  std::optional<std::filesystem::path> restart_path_;
  WindowClosedObservers window_closed_observers_;
  KeystrokeInterceptors keystroke_interceptors_;
  WeakApp this_app_;  // attached by AppManager::create
  std::shared_ptr<PendingWindows> pending_windows_;
  std::vector<windowing::AnyWindowHandle> window_update_stack_;
  // The propagation flag of each dispatch in progress, innermost last.
  // The flags of the dispatches in progress, innermost last.
  std::vector<dispatch::Propagation*> dispatches_;
  std::vector<layout::LayoutId> layout_id_buffer_;
  std::unique_ptr<Drag> active_drag_;  // none: nothing is dragged
  std::unique_ptr<prompt::PromptBuilder> prompt_builder_;  // none while a prompt is built
  bool quitting_ = false;
  std::shared_ptr<const svg::SvgRenderer> svg_renderer_;  // over asset_manager_
  std::shared_ptr<asset::HttpFetcher> http_fetcher_;
  // The loads of each asset type (fetch_asset); destroyed first.
  asset::AssetCache asset_cache_;
};

}  // namespace zuda::app
