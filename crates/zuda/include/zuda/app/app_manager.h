#pragma once

// AppManager: the owner of the App, the open windows and the queue of windows
// waiting to open. There is one per process; AppManager::create puts it in
// the borrow cell (AppCell) that every entry into the application borrows
// mutably for the whole call, flushes included, so an entry made while
// another runs stops the program with "already borrowed".
//
// The update cycle: update_app and update_window run the caller's procedure,
// then flush the effects (AppManager::flush_effects) and then the windows
// (AppManager::flush_windows): queued windows open, last queued first, and
// windows marked removed are taken out, the window-closed observers told and
// the windows destroyed, and the entities that only they held released.
// Effects queued by the window flush wait for the next update.
//
// Platform handlers registered by create, in this order: will-open
// application menu, validate menu command, menu action, keyboard layout
// change; then the window-tab controller global is set and the quit handler
// registered. Each handler holds the cell weakly (the platform lives as long
// as the application, and a strong hold would keep both alive for ever).
//
// The manager owns its windows and the flush; everything else it changes
// through the App's own operations.
//
// Index:
//   - Construction
//   - The update cycle (update_app, update_window, flushes)
//   - Windows
//   - Menu actions
//   - Platform and shutdown

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <cstdint>

#include "xstd/badge.h"
#include "xstd/error.h"
#include "zuda/Forward.h"
#include "zuda/action/action.h"
#include "zuda/entity/entity_id.h"
#include "zuda/future/future.h"
#include "zuda/menu/menu.h"
#include "zuda/windowing/window_id.h"
#include "zuda/app/window_manager.h"

namespace zuda::asset {
class AssetManager;
}

namespace zuda::app {

// The queue of windows to open, shared by the App (which appends) and the
// manager (which drains it).
using PendingWindows = util::BorrowCell<std::vector<window::WindowBuilder>>;

class AppManager {
 public:
  // ---- Construction ------------------------------------------------------

  // Without a platform: the App has no executors, windows or platform
  // services (code and tests that only use entities).
  AppManager();
  ~AppManager();
  AppManager(const AppManager&) = delete;
  AppManager& operator=(const AppManager&) = delete;

  // The application's manager in its shared cell. Stops the program with
  // "app should run on main thread" off the platform dispatcher's main
  // thread. Registers the platform handlers (see above). The logger is the
  // runner's to install.
  static std::shared_ptr<util::BorrowCell<AppManager>> create(std::shared_ptr<asset::AssetManager> asset_manager,
                                                              std::shared_ptr<platform::Platform> platform);
  // For create only (it builds the manager in its cell).
  AppManager(xstd::Badge<AppManager>, std::shared_ptr<asset::AssetManager> asset_manager,
             std::shared_ptr<platform::Platform> platform);

  App& app() { return *app_; }
  const App& app() const { return *app_; }
  // The mutable application, for callers that want to say so at the call.
  App& app_mut() { return *app_; }

  // ---- The update cycle --------------------------------------------------

  // Runs `f(AppManager&)`, flushes the effects, then the windows, and returns
  // f's result.
  template <typename F>
  std::invoke_result_t<F&&, AppManager&> update_app(F&& f) {
    using R = std::invoke_result_t<F&&, AppManager&>;
    if constexpr (std::is_void_v<R>) {
      std::invoke(std::forward<F>(f), *this);
      flush_effects();
      flush_windows();
    } else {
      R result = std::invoke(std::forward<F>(f), *this);
      flush_effects();
      flush_windows();
      return result;
    }
  }

  // Runs `f(Window&, App&)` on the window named by `handle`, then flushes the
  // effects and the windows. Fails with "window is released" (flushing all
  // the same) when the window is not open. Defined in app_templates.h.
  template <typename F>
  auto update_window(windowing::AnyWindowHandle handle, F&& f)
      -> xstd::Result<std::remove_cvref_t<std::invoke_result_t<F&&, window::Window&, App&>>>;

  // Handles queued effects until the queue is empty, releasing dropped
  // entities and purging released focus handles before each one. In builds
  // with assertions a flush that passes 100,000 effects logs one error.
  void flush_effects();

  // Opens the queued windows (last queued first), then takes out the
  // windows marked removed, tells the window-closed observers and releases
  // the entities the closed windows alone held.
  void flush_windows();

  // ---- Windows -----------------------------------------------------------

  // Builds, draws and stores a window; its handle, or the error of creating it.
  xstd::Result<windowing::AnyWindowHandle> new_window(window::WindowBuilder builder);

  // The open windows, in slot order.
  std::vector<window::Window*> windows();
  std::vector<const window::Window*> windows() const;
  app::WindowManager& window_manager() { return window_manager_; }
  // Runs `callback` once, at the start of the next frame request of the
  // first window among those that read `entity` in their last draw (the
  // windows its notification makes draw again). False, and nothing is
  // registered, when no open window read it.
  bool on_next_frame_showing(entity::EntityId entity, std::move_only_function<void(App&)> callback);

  // ---- Menu actions ------------------------------------------------------

  // Application-wide listeners alone handle an action they listen for;
  // otherwise the active window dispatches it.
  void dispatch_action(const action::Action& action);
  // Whether the active window or an application-wide listener handles it.
  bool action_available(const action::Action& action);

  // ---- Platform and shutdown ---------------------------------------------

  // Hands the menus to the platform with the keymap for key equivalents.
  void set_menus(std::vector<menu::Menu> menus);
  void activate(bool ignoring_other_apps);
  std::optional<windowing::AnyWindowHandle> active_window_handle() const;

  // The first half of shutdown: runs the quit observers, destroys every
  // window (without the window-closed observers) and flushes; returns the
  // observers' futures.
  std::vector<future::Future<void>> shutdown();
  // The second half, with the manager not borrowed, so that the futures may
  // enter the application through their WeakApp: waits at most 100 ms on the
  // background executor for them, the application quitting meanwhile.
  static void wait_for_quit_observers(util::BorrowCell<AppManager>& cell, std::vector<future::Future<void>> futures);

 private:
  void register_platform_handlers(const std::shared_ptr<util::BorrowCell<AppManager>>& cell);
  void purge_released_focus_handles();

  std::unique_ptr<App> app_;
  std::shared_ptr<PendingWindows> pending_windows_;
  app::WindowManager window_manager_;

  // Bookkeeping of the runaway-flush check (builds with assertions).
  std::uint32_t flush_depth_ = 0;
  std::uint64_t effects_this_flush_ = 0;
  bool runaway_flush_reported_ = false;
};

}  // namespace zuda::app
