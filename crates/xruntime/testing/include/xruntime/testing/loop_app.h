#pragma once

// Real threads for tests and benchmarks of work that crosses them: the
// runtime's workers, the background pool and the main thread.
//
//   xruntime::testing::LoopApp f;             // the calling thread is the main thread
//   auto title = f.update([](App& app) { return xruntime::spawn_runtime(app, summarize()); });
//   auto result = f.wait(await_task(std::move(title)));  // block on a future, or
//   f.loop.run();                              // serve the main thread until a job calls stop()
//   f.clock->advance(5min);                    // the runtime's five-minute limits run out
//
// Nothing here measures time: kHang only stops a test that would hang.

#include <chrono>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "xlog/fatal.h"
#include "xruntime/join_handle.h"
#include "xruntime/testing/test_clock.h"
#include "xstd/error.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/executor/background_executor.h"
#include "zuda/executor/foreground_executor.h"
#include "zuda/future/future.h"
#include "zuda/future/task.h"
#include "zuda/platform/linux/linux_dispatcher.h"
#include "zuda/testing/test_platform.h"

namespace xruntime::testing {

inline constexpr std::chrono::seconds kHang(30);

// Runs `f(App&)` in an update of the application in `cell`, as platform
// events enter it.
template <typename F>
decltype(auto) update_app_in(zuda::app::AppCell& cell, F&& f) {
  return cell.borrow_mut()->update_app(
      [&](zuda::AppManager& manager) -> decltype(auto) { return std::forward<F>(f)(manager.app()); });
}

// Drives `future` through `background` on the calling thread until it
// completes; stops the program with `hang_message` after `bound`.
template <typename T>
T wait_for_future(const zuda::executor::BackgroundExecutor& background, zuda::future::Future<T> future,
                  std::chrono::nanoseconds bound, std::string_view hang_message) {
  auto done = background.block_with_timeout(bound, std::move(future));
  if (!done) xlog::fatal(hang_message);
  if constexpr (!std::is_void_v<T>) return std::move(*done);
}

// The Linux main loop of the calling thread and its background pool.
class MainLoop {
 public:
  MainLoop();

  zuda::platform::LinuxDispatcher loop;
  zuda::executor::ForegroundExecutor foreground;
  zuda::executor::BackgroundExecutor background;

  // Drives `future` on the calling thread until it completes; stops the
  // program with `hang_message` after `bound`.
  template <typename T>
  T wait(zuda::future::Future<T> future, std::chrono::nanoseconds bound = kHang,
         std::string_view hang_message = "a test waited too long") const {
    return wait_for_future(background, std::move(future), bound, hang_message);
  }
};

// An application on a MainLoop, over a test platform whose executors are the
// loop's, with the async runtime installed (xruntime::init) on a TestClock.
// The test body enters it through update(), as platform events do.
class LoopApp : public MainLoop {
 public:
  LoopApp();

  std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
  std::shared_ptr<zuda::testing::TestPlatform> platform;
  std::shared_ptr<zuda::app::AppCell> cell;  // reset it to drop the application

  template <typename F>
  decltype(auto) update(F&& f) {
    return update_app_in(*cell, std::forward<F>(f));
  }
};

// A future that awaits `task`, for wait().
template <typename T>
zuda::future::Future<T> await_task(zuda::future::Task<T> task) {
  co_return co_await std::move(task);
}

// A future that awaits a runtime task, for wait().
template <typename T>
zuda::future::Future<xstd::Result<T>> join(JoinHandle<T> joined) {
  co_return co_await std::move(joined);
}

}  // namespace xruntime::testing
