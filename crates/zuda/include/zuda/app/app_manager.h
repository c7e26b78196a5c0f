#pragma once

// AppManager: the owner of the App (and, as they arrive, of the open windows
// and the queue of windows to open). The application runner keeps it in a
// borrow cell behind a shared pointer; every entry point borrows it for the
// whole call, flushes included. Stored callbacks receive it, so that they can
// run an update entry of their own.

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace zuda::platform {
class PlatformDispatcher;
}

namespace zuda::util {
template <typename T>
class BorrowCell;
}

namespace zuda::app {

class App;
struct Effect;

class AppManager {
 public:
  // Without a dispatcher: the App has no executors (code and tests that only
  // use entities).
  AppManager();
  ~AppManager();

  // The application's manager in the shared cell that every entry into the
  // application borrows. Its App gets executors over `dispatcher` and a weak
  // handle of the cell (App::downgrade). Stops the program with "app should
  // run on main thread" off the dispatcher's main thread.
  static std::shared_ptr<util::BorrowCell<AppManager>> create(
      std::shared_ptr<platform::PlatformDispatcher> dispatcher);
  AppManager(const AppManager&) = delete;
  AppManager& operator=(const AppManager&) = delete;

  App& app() { return *app_; }
  const App& app() const { return *app_; }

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

  // Handles queued effects until the queue is empty, releasing dropped
  // entities before each one.
  void flush_effects();

  // Draws and opens windows; windows plug in here.
  void flush_windows();

 private:
  void release_dropped_entities();
  void handle(Effect effect);

  std::unique_ptr<App> app_;
};

}  // namespace zuda::app
