/*
 * Owns the App and the open windows and ties both to the platform. Platform callbacks hold the
 * application weakly and enter through update_app(). Windows are opened directly by new_window()
 * or queued in a list shared with the App, which flush_windows() empties. flush_effects()
 * alternates between releasing dropped entities, clearing lost focus and handling one effect,
 * until the queue is empty. On quitting, shutdown() gathers the futures and closes the windows,
 * and then the wait for those futures starts with the cell no longer borrowed.
 */
#include "zuda/app/app_manager.h"

#include <chrono>
#include <memory>
#include <optional>
#include <ranges>
#include <utility>

#include "xlog/fatal.h"
#include "xlog/result_ext.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/focus/focus_handle_map.h"
#include "zuda/util/handler_boundary.h"
#include "zuda/app/system_window_tab_controller.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/platform/frame_demand.h"
#include "zuda/platform/platform.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"

namespace zuda::app {
namespace {

constexpr std::string_view kAppManagerLogTarget = "zuda::app::app_manager";
// 100 ms, shared by the joined quit futures together rather than granted to them one by one.
constexpr std::chrono::nanoseconds kShutdownTimeout{100'000'000};
// A flush that handles this many effects is most likely fed by observers
// that notify each other forever.
constexpr std::uint64_t kRunawayFlushEffects = 100'000;

// Completes once every future has; they run one after the other.
future::Future<void> join_all(std::vector<future::Future<void>> futures) {
  // The vector is a by-value parameter, so the coroutine's frame owns the futures while it is
  // suspended.
  for (future::Future<void>& each : futures) co_await std::move(each);
}

}  // namespace

//-----------------------------------------------------------------------------
// Construction
//-----------------------------------------------------------------------------

AppManager::AppManager() : pending_windows_(std::make_shared<PendingWindows>()) {
  // Created after the queue, which the App shares: App::new_window() adds builders to it and
  // flush_windows() takes them out.
  app_ = std::make_unique<App>(pending_windows_);
}

AppManager::AppManager(xstd::Badge<AppManager>, std::shared_ptr<asset::AssetManager> asset_manager,
                       std::shared_ptr<platform::Platform> platform)
    : pending_windows_(std::make_shared<PendingWindows>()) {
  app_ = std::make_unique<App>(std::move(asset_manager), std::move(platform), pending_windows_);
}

AppManager::~AppManager() = default;

std::shared_ptr<AppCell> AppManager::create(std::shared_ptr<asset::AssetManager> asset_manager,
                                            std::shared_ptr<platform::Platform> platform) {
  const std::shared_ptr<executor::PlatformDispatcher> dispatcher = platform->background_executor().dispatcher();
  // Checked before the application is built, so a call from another thread stops before it touches
  // that state.
  if (!dispatcher->is_main_thread()) xlog::fatal("app should run on main thread");

  auto cell = std::make_shared<AppCell>(xstd::Badge<AppManager>{}, std::move(asset_manager), platform);
  // A weak handle needs the finished shared_ptr, so this cannot happen in the constructor. The
  // borrow ends with the statement, which lets the next line borrow the cell again.
  cell->borrow_mut()->app().attach(WeakApp(cell, dispatcher));
  cell->borrow_mut()->register_platform_handlers(cell);
  return cell;
}

void AppManager::register_platform_handlers(const std::shared_ptr<AppCell>& cell) {
  platform::Platform& platform = app_->platform();
  // The application holds the platform, and the platform keeps these handlers. A strong pointer in
  // them would close a cycle and keep the application alive.
  const std::weak_ptr<AppCell> weak = cell;
  // Each handler runs inside the handler boundary, named by where it is made.
  const auto guarded = [](auto handler, xlog::Location where = xlog::Location::current()) {
    return [handler = std::move(handler), where](auto&&... args) mutable {
      return util::run_handler(where, handler, std::forward<decltype(args)>(args)...);
    };
  };

  platform.on_will_open_app_menu(guarded([weak] {
    const auto cell = weak.lock();
    if (!cell) return;
    // A half-typed key sequence does not survive opening the menu bar.
    cell->borrow_mut()->update_app([](AppManager& manager) {
      for (window::Window* window : manager.windows()) window->pending_input().reset();
    });
  }));
  platform.on_validate_app_menu_command(guarded([weak](const action::Action& action) {
    const auto cell = weak.lock();
    // Once the application is gone, the menu command counts as unavailable.
    if (!cell) return false;
    return cell->borrow_mut()->update_app([&](AppManager& manager) { return manager.action_available(action); });
  }));
  platform.on_app_menu_action(guarded([weak](const action::Action& action) {
    const auto cell = weak.lock();
    if (!cell) return;
    cell->borrow_mut()->update_app([&](AppManager& manager) { manager.dispatch_action(action); });
  }));
  platform.on_keyboard_layout_change(guarded([weak] {
    const auto cell = weak.lock();
    if (!cell) return;
    cell->borrow_mut()->update_app([](AppManager& manager) { manager.app().keyboard_layout_changed(); });
  }));

  app_->set_global(SystemWindowTabController{});

  platform.on_quit(guarded([weak] {
    const auto cell = weak.lock();
    if (!cell) return;
    // The mutable borrow ends with this statement, before the wait, which borrows the cell itself.
    auto quit_futures = cell->borrow_mut()->update_app([](AppManager& manager) { return manager.shutdown(); });
    wait_for_quit_observers(*cell, std::move(quit_futures));
  }));
}

//-----------------------------------------------------------------------------
// Windows
//-----------------------------------------------------------------------------

std::vector<window::Window*> AppManager::windows() {
  std::vector<window::Window*> open;
  for (const windowing::WindowId id : window_manager_.ids()) open.push_back(window_manager_.window(id));
  return open;
}

std::vector<const window::Window*> AppManager::windows() const {
  std::vector<const window::Window*> open;
  for (const windowing::WindowId id : window_manager_.ids()) open.push_back(window_manager_.window(id));
  return open;
}

bool AppManager::on_next_frame_showing(entity::EntityId entity, std::move_only_function<void(App&)> callback) {
  // Shared by the windows' callbacks: the first frame to start runs it.
  auto once = std::make_shared<std::optional<std::move_only_function<void(App&)>>>(std::move(callback));
  bool registered = false;
  for (window::Window* window : windows()) {
    // Uses the read record the App keeps. If no window has read the entity, nothing is registered,
    // the callback is discarded unrun and the result is false.
    if (!app_->read_by_window(entity, window->window_id())) continue;
    window->on_next_frame([once](window::Window&, App& app) {
      // Emptied before the call, so the callback cannot run twice, even if it leads to another
      // window's frame.
      if (auto pending = std::exchange(*once, std::nullopt)) (*pending)(app);
    });
    registered = true;
  }
  return registered;
}

xstd::Result<windowing::AnyWindowHandle> AppManager::new_window(window::WindowBuilder builder) {
  XLOG_DEBUG_T(kAppManagerLogTarget, "window_builder={}", builder.debug_text());
  // The id is reserved first because the window is created with its handle; a failed creation
  // gives it back.
  const windowing::WindowId id = window_manager_.new_window_id();
  const windowing::AnyWindowHandle handle{id, builder.root_view_type};

  auto created = window::Window::create(handle, builder, *app_);
  if (!created) {
    window_manager_.free_window_id(id);
    return std::unexpected(std::move(created).error());
  }
  std::unique_ptr<window::Window> window = std::move(*created);

  // Until it is stored below, update_window does not find the new window.
  {
    // Puts the handle on the App's stack of window updates while the root view is built.
    const App::WindowUpdateScope updating = app_->enter_window_update(handle);
    window->set_root_view(builder.build_root_view(*window, *app_));
  }

  // Appearance and first drawing come before the window is stored, so a window found through the
  // manager already has content.
  window->appearance_changed(*app_);
  window->draw(*app_);

  window_manager_.insert(id, std::move(window));
  return handle;
}

void AppManager::flush_windows() {
  // Last queued first; windows queued while these open wait for the next flush.
  auto queued = std::exchange(*pending_windows_->borrow_mut(), {});
  // Builders queued as A, B, C open as C, B, A. A failure is logged and the remaining ones still
  // open.
  for (window::WindowBuilder& builder : queued | std::views::reverse) {
    xlog::log_on_error(new_window(std::move(builder)));
  }

  bool closed_any = false;
  for (const windowing::WindowId id : window_manager_.ids()) {
    window::Window* stored = window_manager_.window(id);
    if (stored == nullptr || !stored->removed()) continue;
    window_manager_.free_window_id(id);
    std::unique_ptr<window::Window> closed = window_manager_.remove(id);
    // The window has already left the manager, so observers cannot find it there, but the local
    // pointer keeps it alive while they run.
    app_->window_closed(*closed, *this);
    closed_any = true;
  }
  // The entities only a closed window held (its views, a prompt still waiting
  // for its answer) go now, not whenever the next update comes.
  if (closed_any) app_->release_dropped_entities(*this);

  // A window left with something to draw asks its platform window for a frame.
  for (const windowing::WindowId id : window_manager_.ids()) {
    window::Window* open = window_manager_.window(id);
    // Windows that are neither dirty nor waiting to present are passed over, so an idle one does
    // not ask for frames.
    if (open == nullptr || (!open->invalidator().is_dirty() && !open->needs_present())) continue;
    platform::frame_needed(open->platform_window());
  }
}

//-----------------------------------------------------------------------------
// Menu actions
//-----------------------------------------------------------------------------

void AppManager::dispatch_action(const action::Action& action) {
  App& app = *app_;
  // Listeners registered with the App take precedence: if there are some for this type, the active
  // window does not receive the action, even if propagation is never stopped.
  if (app.listens_for_action(action.type_id())) {
    App::DispatchScope dispatching = app.begin_dispatch();
    const dispatch::Propagation& propagation = dispatching.propagation();
    app.dispatch_global_action(action, dispatch::DispatchPhase::Capture, propagation);
    // The bubble phase is skipped if a capture listener stopped propagation.
    if (propagation.on()) app.dispatch_global_action(action, dispatch::DispatchPhase::Bubble, propagation);
    return;
  }

  if (const auto active = active_window_handle()) {
    // The handle may name a window the manager does not hold, in which case nothing happens. The
    // window gets its own copy of the action.
    if (window::Window* window = window_manager_.window(active->id)) window->dispatch_action(action.boxed_clone(), app);
  }
}

bool AppManager::action_available(const action::Action& action) {
  if (const auto active = active_window_handle()) {
    const auto available =
        update_window(*active, [&](window::Window& window, App&) { return window.action_available(action); });
    // A failed window update counts as not available, which leaves the answer to the App's own
    // listeners.
    if (available.value_or(false)) return true;
  }
  return app_->listens_for_action(action.type_id());
}

//-----------------------------------------------------------------------------
// Platform and shutdown
//-----------------------------------------------------------------------------

void AppManager::set_menus(std::vector<menu::Menu> menus) {
  // The borrow is held through the next call, since the platform receives the keymap by reference.
  const auto keymap = app_->keymap()->borrow();
  app_->platform().set_menus(std::move(menus), *keymap);
}

void AppManager::activate(bool ignoring_other_apps) { app_->platform().activate(ignoring_other_apps); }

std::optional<windowing::AnyWindowHandle> AppManager::active_window_handle() const {
  return app_->platform().active_window();
}

std::vector<future::Future<void>> AppManager::shutdown() {
  // The quit futures are collected while the windows still exist. The flush comes after the
  // windows are cleared, so that entities dropped with them are released before this returns.
  std::vector<future::Future<void>> futures = app_->take_quit_futures(*this);
  window_manager_.clear();  // no window-closed observer runs for these
  flush_effects();
  return futures;
}

void AppManager::wait_for_quit_observers(AppCell& cell, std::vector<future::Future<void>> futures) {
  if (futures.empty()) return;
  // A copy of the executor, so that no borrow of the cell is held while this thread blocks and the
  // futures can borrow it.
  const executor::BackgroundExecutor background = cell.borrow()->app().background_executor();
  cell.borrow_mut()->app().begin_quitting();
  auto joined = background.block_with_timeout(kShutdownTimeout, join_all(std::move(futures)));
  // On a timeout the unfinished futures go with `joined`.
  if (!joined) XLOG_ERROR_T(kAppManagerLogTarget, "timed out waiting on app shutdown");
  // Runs after a timeout too, so the quitting state set above does not stay behind.
  cell.borrow_mut()->app().end_quitting();
}

//-----------------------------------------------------------------------------
// The effect flush
//-----------------------------------------------------------------------------

void AppManager::flush_effects() {
  // Nested flushes add to the outer flush's count; just the outermost one starts from zero.
  if (flush_depth_++ == 0) effects_this_flush_ = 0;
  while (true) {
    // Repeated before each effect, since handling one may drop entities or focus handles.
    // Releasing can queue effects as well, so the queue is checked last, and the loop ends when a
    // round leaves it empty.
    app_->release_dropped_entities(*this);
    purge_released_focus_handles();
    std::optional<Effect> effect = app_->take_next_effect();
    if (!effect) break;
#ifndef NDEBUG
    // Reports at the 100,001st effect, once for this manager, and goes on handling effects. Builds
    // with NDEBUG leave the check out.
    if (++effects_this_flush_ > kRunawayFlushEffects && !runaway_flush_reported_) {
      runaway_flush_reported_ = true;
      XLOG_ERROR("an effect flush has handled more than {} effects; observers may be notifying each other in a cycle",
                 kRunawayFlushEffects);
    }
#endif
    app_->handle_effect(std::move(*effect), *this);
  }
  --flush_depth_;
}

void AppManager::purge_released_focus_handles() {
  for (const focus::FocusId id : app_->focus_handles()->purge_released()) {
    for (window::Window* window : windows()) {
      // A window is blurred when its focus sits on a handle that has just been released; otherwise
      // it would keep an id without an owner.
      if (!window->focus_enabled() || window->focused() != id) continue;
      window->blur();  // refreshes the window
    }
  }
}

}  // namespace zuda::app
