#pragma once

// Runs jobs on the dispatcher's background thread pool; any number run at once
// and a job's successive polls may run on different threads, so its future and
// output must be safe to move between threads. Also makes timers, and can
// block the calling thread on a future for a bounded time.
//
// Copies share the dispatcher.

#include <chrono>
#include <expected>
#include <memory>
#include <utility>

#include "zuda/future/future.h"
#include "zuda/future/task.h"
#include "zuda/executor/dispatcher.h"

namespace zuda::executor {

namespace detail {
// Drives `driver` on the calling thread until it finishes (true) or the
// dispatcher's clock passes `timeout` from now (false).
bool block_on(executor::PlatformDispatcher& dispatcher, future::detail::FrameDriver& driver,
              std::chrono::nanoseconds timeout);
}  // namespace detail

class BackgroundExecutor {
 public:
  explicit BackgroundExecutor(std::shared_ptr<executor::PlatformDispatcher> dispatcher)
      : dispatcher_(std::move(dispatcher)) {}

  template <typename T>
  future::Task<T> spawn(future::Future<T> future) const {
    auto [runnable, task] = future::make_job(std::move(future), schedule());
    std::move(runnable).schedule();
    return std::move(task);
  }

  // A task that completes once `duration` has passed on the dispatcher's clock.
  // A duration of zero (or less) gives a ready task and asks the dispatcher
  // for nothing.
  future::Task<void> timer(std::chrono::nanoseconds duration) const;

  // Polls `future` on the calling thread, blocking between polls, until it
  // completes (its output) or `timeout` has passed (the unfinished future,
  // which may still be awaited or dropped). A zero timeout returns the future
  // unpolled; otherwise it is polled at least once, and again after every
  // wake-up. While the main thread blocks here no main-thread job runs.
  template <typename T>
  std::expected<T, future::Future<T>> block_with_timeout(std::chrono::nanoseconds timeout,
                                                        future::Future<T> future) const {
    if (timeout <= std::chrono::nanoseconds::zero()) return std::unexpected(std::move(future));
    auto& promise = future.handle().promise();
    future::detail::FrameDriver driver(future.handle());
    if (detail::block_on(*dispatcher_, driver, timeout)) {
      if constexpr (std::is_void_v<T>) {
        return {};
      } else {
        return promise.take();
      }
    }
    driver.hand_back();
    return std::unexpected(std::move(future));
  }

  const std::shared_ptr<executor::PlatformDispatcher>& dispatcher() const { return dispatcher_; }

 private:
  future::ScheduleFn schedule() const;

  std::shared_ptr<executor::PlatformDispatcher> dispatcher_;
};

}  // namespace zuda::executor
