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
// the windows destroyed. Effects queued by the window flush wait for the next
// update.
//
// Platform handlers registered by create, in this order: will-open
// application menu, validate menu command, menu action, keyboard layout
// change; then the window-tab controller global is set and the quit handler
// registered. Each handler holds the cell weakly (the platform lives as long
// as the application, and a strong hold would keep both alive for ever).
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

#include "xlog/location.h"
#include "xstd/error.h"
#include "zuda/action/action.h"
#include "zuda/app/menu.h"
#include "zuda/forward.h"
#include "zuda/window/window_id.h"
#include "zuda/window/window_manager.h"

namespace zuda::asset {
class AssetManager;
}

namespace zuda::platform {
class Platform;
}

namespace zuda::util {
template <typename T>
class BorrowCell;
}

namespace zuda::window {
class Window;
class WindowBuilder;
}  // namespace zuda::window

// The HTTP client sits above the framework; the App only holds it.
namespace http_client {
class HttpClient;
}

namespace zuda::app {

class App;
struct Effect;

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
                                                              std::shared_ptr<http_client::HttpClient> http_client,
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
  // the same) when the window is not open.
  template <typename F>
  auto update_window(window::AnyWindowHandle handle, F&& f)
      -> xstd::Result<std::remove_cvref_t<std::invoke_result_t<F&&, window::Window&, App&>>>;

  // Handles queued effects until the queue is empty, releasing dropped
  // entities and purging released focus handles before each one.
  void flush_effects();

  // Opens the queued windows (last queued first), then takes out the
  // windows marked removed and tells the window-closed observers.
  void flush_windows();

  // ---- Windows -----------------------------------------------------------

  // Builds, draws and stores a window; its handle, or the error of creating it.
  xstd::Result<window::AnyWindowHandle> new_window(window::WindowBuilder builder);

  // The open windows, in slot order.
  std::vector<window::Window*> windows();
  std::vector<const window::Window*> windows() const;
  window::WindowManager& window_manager() { return window_manager_; }

  // ---- Menu actions ------------------------------------------------------

  // Application-wide listeners alone handle an action they listen for;
  // otherwise the active window dispatches it.
  void dispatch_action(const action::Action& action);
  // Whether the active window or an application-wide listener handles it.
  bool action_available(const action::Action& action);

  // ---- Platform and shutdown ---------------------------------------------

  void set_http_client_(std::shared_ptr<http_client::HttpClient> http_client);
  // Hands the menus to the platform with the keymap for key equivalents.
  void set_menus_(std::vector<Menu> menus);
  void activate_(bool ignoring_other_apps);
  std::optional<window::AnyWindowHandle> active_window_handle() const;

  // Runs the quit observers, destroys every window (without the
  // window-closed observers), flushes, and waits at most 100 ms on the
  // background executor for the observers' futures.
  void shutdown();

 private:
  friend class util::BorrowCell<AppManager>;  // create builds the manager in its cell

  AppManager(std::shared_ptr<asset::AssetManager> asset_manager, std::shared_ptr<http_client::HttpClient> http_client,
             std::shared_ptr<platform::Platform> platform);

  void register_platform_handlers(const std::shared_ptr<util::BorrowCell<AppManager>>& cell);
  void release_dropped_entities();
  void purge_released_focus_handles();
  void handle(Effect effect);

  // The bookkeeping of update_window, out of line.
  window::Window* begin_window_update(window::AnyWindowHandle handle);
  void end_window_update();

  std::unique_ptr<App> app_;
  std::shared_ptr<PendingWindows> pending_windows_;
  window::WindowManager window_manager_;
};

template <typename F>
auto AppManager::update_window(window::AnyWindowHandle handle, F&& f)
    -> xstd::Result<std::remove_cvref_t<std::invoke_result_t<F&&, window::Window&, App&>>> {
  using R = std::remove_cvref_t<std::invoke_result_t<F&&, window::Window&, App&>>;
  xstd::Result<R> outcome = xstd::fail("window is released");
  if (window::Window* window = begin_window_update(handle)) {
    if constexpr (std::is_void_v<R>) {
      std::invoke(std::forward<F>(f), *window, app());
      outcome = {};
    } else {
      outcome = std::invoke(std::forward<F>(f), *window, app());
    }
  }
  end_window_update();
  return outcome;
}

}  // namespace zuda::app
