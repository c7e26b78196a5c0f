#pragma once

// An application for tests of its windows, on a SettlingLoop: a test
// platform whose executors are the loop's, and the async runtime installed
// (xruntime::init) on a TestClock that the loop moves with its own, with the
// loop's task watch.
//
//   xruntime::testing::SettlingApp f;
//   f.update([](App& app) { start_something(app); });
//   ASSERT_TRUE(f.loop.run_until_idle());           // it has run to its end
//   ASSERT_TRUE(f.loop.advance_clock(5s));          // its timers have fired
//   auto value = f.wait(some_future);               // block on a future
//
// Nothing here measures time: kHang only stops a test that would hang.

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "xlog/fatal.h"
#include "xruntime/testing/loop_app.h"
#include "xruntime/testing/settling_loop.h"
#include "xruntime/testing/test_clock.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/executor/background_executor.h"
#include "zuda/future/future.h"
#include "zuda/testing/test_platform.h"

namespace xruntime::testing {

class SettlingApp {
 public:
  // What a test gives the platform before the application opens on it (a
  // text system, renderers).
  using PreparePlatform = std::function<void(zuda::testing::TestPlatform&)>;

  explicit SettlingApp(SettlingLoop::Time time = SettlingLoop::Time::Virtual,
                       const PreparePlatform& prepare_platform = {});

  std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
  SettlingLoop loop;
  std::shared_ptr<zuda::testing::TestPlatform> platform;
  std::shared_ptr<zuda::app::AppCell> cell;  // reset it to drop the application

  template <typename F>
  decltype(auto) update(F&& f) {
    return cell->borrow_mut()->update_app(
        [&](zuda::AppManager& manager) -> decltype(auto) { return std::forward<F>(f)(manager.app()); });
  }

  // Drives `future` on the calling thread until it completes, the main
  // queue left waiting; stops the program with `hang_message` after `bound`.
  template <typename T>
  T wait(zuda::future::Future<T> future, std::chrono::nanoseconds bound = kHang,
         std::string_view hang_message = "a test waited too long") const {
    auto done = zuda::executor::BackgroundExecutor(loop.dispatcher()).block_with_timeout(bound, std::move(future));
    if (!done) xlog::fatal(hang_message);
    if constexpr (!std::is_void_v<T>) return std::move(*done);
  }
};

}  // namespace xruntime::testing
