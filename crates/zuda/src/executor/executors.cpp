/*
 * Connects futures to the platform dispatcher. The schedule functions hold the dispatcher
 * themselves, so they can be used after the executor is gone. A timer is a job whose only run is
 * dispatched late, and block_on polls a future on the calling thread, parking between polls.
 */
#include "xlog/fatal.h"
#include "zuda/executor/background_executor.h"
#include "zuda/executor/foreground_executor.h"
#include "zuda/future/parker.h"

namespace zuda::executor {

namespace {

// The job of a timer: its future has no body and completes at its first run,
// which the dispatcher starts once the delay has passed.
class TimerJob final : public future::detail::OutputJob<void> {
 public:
  using OutputJob::OutputJob;

 private:
  bool poll_body(const future::Waker&) override {
    set_output({});
    return true;
  }
  void drop_body() noexcept override {}
};

}  // namespace

future::ScheduleFn ForegroundExecutor::schedule() const {
  return [dispatcher = dispatcher_](future::Runnable runnable) {
    dispatcher->dispatch_on_main_thread(std::move(runnable));
  };
}

future::ScheduleFn BackgroundExecutor::schedule() const {
  return [dispatcher = dispatcher_](future::Runnable runnable) {
    dispatcher->dispatch(std::move(runnable), std::nullopt);
  };
}

future::Task<void> BackgroundExecutor::timer(std::chrono::nanoseconds duration) const {
  // Zero and negative durations complete at once without the dispatcher.
  if (duration <= std::chrono::nanoseconds::zero()) return future::Task<void>::ready();
  auto job = std::make_shared<TimerJob>(
      [dispatcher = dispatcher_, duration](future::Runnable runnable) {
        // The delay sits in the job's own schedule function, so scheduling it once starts the
        // wait.
        dispatcher->dispatch_after(duration, std::move(runnable));
      },
      std::nullopt);
  future::Runnable(job).schedule();
  return future::Task<void>::from_job(std::move(job));
}

namespace detail {

bool block_on(executor::PlatformDispatcher& dispatcher, future::detail::FrameDriver& driver,
              std::chrono::nanoseconds timeout) {
  const executor::Instant start = dispatcher.now();
  // Tested by subtraction, because adding first could itself overflow.
  if (executor::Instant::max() - start < timeout) xlog::fatal("overflow when adding duration to instant");
  const executor::Instant deadline = start + timeout;

  auto parker = std::make_shared<future::Parker>();
  const future::Waker waker(parker);
  for (;;) {
    // Polls before looking at the clock, so a future that is ready succeeds even with a zero
    // timeout.
    if (driver.step(waker)) return true;
    if (dispatcher.park(*parker, deadline)) continue;
    // A park that returns false before the deadline only leads to another poll.
    if (dispatcher.now() >= deadline) return false;
  }
}

}  // namespace detail

}  // namespace zuda::executor
