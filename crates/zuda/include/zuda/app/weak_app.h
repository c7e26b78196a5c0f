#pragma once

// WeakApp: the way back into the application for code that outlives one
// update: the body of a main-thread task that awaits a timer or background
// work, and the platform callbacks of a window. It holds a weak reference to
// the application manager's cell and copies of the two executors, so it never
// keeps the application alive and forms no cycle with what the application
// owns.
//
// The operations are templates, defined in zuda/app/app_templates.h.
//
// Each operation upgrades the reference, borrows the manager for the duration
// of one closure and gives both back before returning:
//   update         f(AppManager&)            then flushes effects and windows
//   update_entity  f(T&, Context<T>&)        then flushes effects and windows
//   read_entity    f(const T&, Context<T>&)  flushes nothing
//   update_window  f(window, App&)           as AppManager::update_window does
//   global<G>()    a copy of the global      then flushes effects and windows
// Once the application is gone each returns the error "app was released"
// without running its closure; background_executor() works regardless.
// Calling one from inside an application update (a handler, an effect,
// another WeakApp closure) stops the program: the manager is already borrowed.
//
// Main thread only, like the application itself; background work hands its
// result to a main-thread task, which applies it through this handle.

#include <memory>
#include <type_traits>
#include <utility>

#include "xstd/error.h"
#include "zuda/executor/background_executor.h"
#include "zuda/executor/foreground_executor.h"
#include "zuda/Forward.h"
#include "zuda/executor/dispatcher.h"
#include "zuda/util/borrow_cell.h"
#include "zuda/windowing/window_id.h"

namespace zuda::app {

// The cell every entry into the application borrows (AppManager::create).
using AppCell = util::BorrowCell<AppManager>;

class WeakApp {
 public:
  // A handle that never pointed at an application: every operation reports
  // "app was released".
  WeakApp() : background_executor_(nullptr), foreground_executor_(nullptr) {}
  WeakApp(std::weak_ptr<AppCell> app_manager, std::shared_ptr<executor::PlatformDispatcher> dispatcher)
      : app_manager_(std::move(app_manager)),
        background_executor_(dispatcher),
        foreground_executor_(std::move(dispatcher)) {}

  // A strong reference to the manager cell, or "app was released".
  xstd::Result<std::shared_ptr<AppCell>> upgrade_app_manager() const;

  template <typename F>
  auto update(F&& f) const;
  template <typename T, typename F>
  auto update_entity(const entity::Entity<T>& entity, F&& f) const;
  template <typename T, typename F>
  auto read_entity(const entity::Entity<T>& entity, F&& f) const;
  // Runs AppManager::update_window(window, f) and returns its result (which
  // reports a closed window itself), or "app was released".
  template <typename F>
  auto update_window(windowing::AnyWindowHandle window, F&& f) const;
  template <typename G>
  xstd::Result<G> global() const;

  const executor::BackgroundExecutor& background_executor() const { return background_executor_; }
  // The main thread's executor (App::spawn's; tasks reach it through the App).
  const executor::ForegroundExecutor& foreground_executor() const { return foreground_executor_; }

 private:

  // Upgrades, borrows the manager and runs `body(AppManager&) -> R`.
  template <typename R, typename Body>
  xstd::Result<R> with_manager(Body&& body) const;

  std::weak_ptr<AppCell> app_manager_;
  executor::BackgroundExecutor background_executor_;
  executor::ForegroundExecutor foreground_executor_;
};

}  // namespace zuda::app
