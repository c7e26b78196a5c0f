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
#include <utility>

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
    return update_app_in(*cell, std::forward<F>(f));
  }

  // Drives `future` on the calling thread until it completes, the main
  // queue left waiting; stops the program with `hang_message` after `bound`.
  template <typename T>
  T wait(zuda::future::Future<T> future, std::chrono::nanoseconds bound = kHang,
         std::string_view hang_message = "a test waited too long") const {
    return wait_for_future(zuda::executor::BackgroundExecutor(loop.dispatcher()), std::move(future), bound,
                           hang_message);
  }
};

}  // namespace xruntime::testing
