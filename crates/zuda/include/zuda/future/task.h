#pragma once

// Task<T> is the handle every spawn returns. It is either
//   ready   - it holds a value from the start (Task::ready, a zero timer), or
//   spawned - the task half of a job (job.h).
// Awaiting it yields the output once; awaiting it again stops the program.
// Dropping it cancels the job (its future is destroyed by one more run on the
// job's own executor); detach() lets the job run to its end unobserved, and
// detach_and_log_err() does so while logging a failure with the caller's place.
//
// A Task is move-only and may cross threads when T may (a background job's task
// is awaited on the main thread as a matter of course); it is awaited by one
// coroutine at a time. SharedTask (shared_task.h) serves several waiters.
//
// A job aborted through an AbortHandle never completes: awaiting its Task waits
// for ever, so handles that outlive an abort (a runtime's join handle) poll
// with poll_outcome(), which reports it; or the Task is made with an output
// that stands for the cancellation (from_job's `on_cancelled`), which it
// yields instead.

#include <expected>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "xlog/location.h"
#include "xlog/result_ext.h"
#include "zuda/future/abort_handle.h"
#include "zuda/future/future.h"
#include "zuda/future/job.h"
#include "zuda/future/poll_awaiter.h"
#include "zuda/future/runnable.h"
#include "zuda/future/waker.h"

namespace zuda::future {

namespace detail {
template <typename T>
inline constexpr bool is_expected = false;
template <typename T, typename E>
inline constexpr bool is_expected<std::expected<T, E>> = true;
}  // namespace detail

template <typename T>
class [[nodiscard]] Task {
 public:
  using Output = future::Output<T>;

  static Task ready()
    requires std::is_void_v<T>
  {
    return Task(Output{});
  }
  static Task ready(Output value)
    requires(!std::is_void_v<T>)
  {
    return Task(std::move(value));
  }

  // What a Task yields for a job whose future was destroyed unfinished.
  using CancelledOutput = Output (*)();

  // For the makers of jobs (make_job, timers): the task half of `job`. With
  // `on_cancelled`, awaiting a cancelled job yields on_cancelled().
  static Task from_job(std::shared_ptr<detail::OutputJob<T>> job, CancelledOutput on_cancelled = nullptr) {
    return Task(std::move(job), on_cancelled);
  }

  Task(Task&& other) noexcept
      : job_(std::exchange(other.job_, {})),
        on_cancelled_(std::exchange(other.on_cancelled_, nullptr)),
        ready_(std::exchange(other.ready_, std::nullopt)) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      Task old(std::move(*this));
      job_ = std::exchange(other.job_, {});
      on_cancelled_ = std::exchange(other.on_cancelled_, nullptr);
      ready_ = std::exchange(other.ready_, std::nullopt);
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() {
    if (job_) job_->cancel();
  }

  // Lets the job run to its end; its output is destroyed when it is produced.
  // A ready value is destroyed now.
  void detach() && {
    if (job_) std::exchange(job_, {})->detach();
    ready_.reset();
  }

  // Detaches the task; when its output is a failed result, logs the failure's
  // report at `level` with the caller's file and line. A success that holds
  // another result is looked into, so an inner failure is logged too. `source`
  // is the application (anything with foreground_executor()) or a
  // ForegroundExecutor; the logging runs as a main-thread job.
  template <typename Source>
  void detach_and_log(Source&& source, xlog::Level level,
                      xlog::Location caller = xlog::Location::current()) &&
    requires detail::is_expected<T>;
  template <typename Source>
  void detach_and_log_err(Source&& source, xlog::Location caller = xlog::Location::current()) &&
    requires detail::is_expected<T>
  {
    std::move(*this).detach_and_log(std::forward<Source>(source), xlog::Level::Error, caller);
  }

  // The output when it is ready, else none after keeping `waker` to wake when
  // it is. For awaitables that combine tasks; coroutines simply co_await.
  std::optional<Output> poll(const Waker& waker) {
    if (job_) {
      auto outcome = job_->poll_outcome(waker);
      if (!outcome) return std::nullopt;
      if (!*outcome && on_cancelled_ == nullptr) return std::nullopt;  // pending for ever
      job_.reset();
      if (!*outcome) return on_cancelled_();
      return std::move(**outcome);
    }
    if (!ready_) detail::polled_after_completion();
    return std::exchange(ready_, std::nullopt);
  }

  // As poll(), and Cancelled once the job's future was destroyed unfinished
  // (aborted, or dropped by an executor that shut down).
  std::optional<Outcome<T>> poll_outcome(const Waker& waker) {
    if (job_) {
      auto outcome = job_->poll_outcome(waker);
      if (outcome && *outcome) job_.reset();
      return outcome;
    }
    if (!ready_) detail::polled_after_completion();
    return Outcome<T>(std::move(*std::exchange(ready_, std::nullopt)));
  }

  // A handle that aborts the job while this one stays; one that aborts
  // nothing for a ready task.
  AbortHandle abort_handle() const { return AbortHandle(job_); }

  auto operator co_await() & noexcept { return awaiter(); }
  auto operator co_await() && noexcept { return awaiter(); }

 private:
  // Yields T: nothing for a Task<void>, not its empty Output.
  auto awaiter() noexcept {
    auto poll_task = [this](const Waker& waker) { return this->poll(waker); };
    return PollAwaiter<decltype(poll_task), T>(std::move(poll_task));
  }

  Task(std::shared_ptr<detail::OutputJob<T>> job, CancelledOutput on_cancelled)
      : job_(std::move(job)), on_cancelled_(on_cancelled) {}
  explicit Task(Output value) : ready_(std::move(value)) {}

  std::shared_ptr<detail::OutputJob<T>> job_;  // spawned
  CancelledOutput on_cancelled_ = nullptr;
  std::optional<Output> ready_;                // ready, until taken
};

// Makes a job of `future` whose runs are put on an executor by `schedule`.
// Returns its first runnable (schedule it to start the job) and its task half.
// The future may be polled on any thread the schedule function picks.
// With `on_cancelled`, the task yields on_cancelled() if the job is aborted.
template <typename T>
std::pair<Runnable, Task<T>> make_job(Future<T> future, ScheduleFn schedule,
                                      typename Task<T>::CancelledOutput on_cancelled = nullptr) {
  auto job = std::make_shared<detail::CoroutineJob<T>>(std::move(future), std::move(schedule), std::nullopt);
  return {Runnable(job), Task<T>::from_job(job, on_cancelled)};
}

// As make_job, for a future bound to the calling thread: it stops the program
// when it is polled or destroyed on another thread, naming `spawned_at`.
template <typename T>
std::pair<Runnable, Task<T>> make_local_job(Future<T> future, ScheduleFn schedule, xlog::Location spawned_at) {
  auto job = std::make_shared<detail::CoroutineJob<T>>(std::move(future), std::move(schedule),
                                                       LocalOwner{.spawned_at = spawned_at});
  return {Runnable(job), Task<T>::from_job(job)};
}

namespace detail {

// Logs the first failure in a result and the results nested in its value.
template <typename T, typename E>
void log_failure(const std::expected<T, E>& result, xlog::Level level, xlog::Location caller) {
  if (!result) {
    xlog::log_error_with_caller(caller, xlog::error_report(result.error()), level);
  } else if constexpr (is_expected<T>) {
    log_failure(*result, level, caller);
  }
}

template <typename T>
Future<void> log_error(Task<T> task, xlog::Level level, xlog::Location caller) {
  log_failure(co_await std::move(task), level, caller);
}

template <typename Source>
auto foreground_executor_of(Source& source, xlog::Location caller) {
  if constexpr (requires { source.foreground_executor(caller); }) {
    return source.foreground_executor(caller);
  } else if constexpr (requires { source.foreground_executor(); }) {
    return source.foreground_executor();
  } else {
    return source;
  }
}

}  // namespace detail

template <typename T>
template <typename Source>
void Task<T>::detach_and_log(Source&& source, xlog::Level level, xlog::Location caller) &&
  requires detail::is_expected<T>
{
  auto executor = detail::foreground_executor_of(source, caller);
  executor.spawn(detail::log_error(std::move(*this), level, caller), caller).detach();
}

}  // namespace zuda::future
