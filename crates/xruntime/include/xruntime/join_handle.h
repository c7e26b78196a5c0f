#pragma once

// JoinHandle<T>: what spawning on the runtime returns.
//
// Awaiting it - from a runtime task, a background job, a main-thread job or a
// thread blocked on a future - yields the task's output as a Result<T>, or the
// error kTaskCancelled when the task was aborted, or the runtime shut down,
// before it finished. It is awaited once.
//
// Dropping it detaches the task: the task runs to its end and its output is
// destroyed. abort_handle() gives a copyable handle that aborts it: the task
// stops at its next suspension point and its frame is destroyed on a runtime
// worker; aborting a task that has finished does nothing.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "xstd/error.h"
#include "zuda/future/abort_handle.h"
#include "zuda/future/poll_awaiter.h"
#include "zuda/future/task.h"
#include "zuda/future/waker.h"

namespace xruntime {

using AbortHandle = zuda::future::AbortHandle;

// The message of the error a waiter gets when the task was cancelled.
inline constexpr std::string_view kTaskCancelled = "async runtime error: task was cancelled";

template <typename T>
class [[nodiscard]] JoinHandle {
 public:
  // For Handle::spawn: the runtime task's task half.
  explicit JoinHandle(zuda::future::Task<T> task) : task_(std::move(task)) {}

  JoinHandle(JoinHandle&&) noexcept = default;
  JoinHandle& operator=(JoinHandle&& other) noexcept {
    if (this != &other) {
      std::move(task_).detach();
      task_ = std::move(other.task_);
    }
    return *this;
  }
  JoinHandle(const JoinHandle&) = delete;
  JoinHandle& operator=(const JoinHandle&) = delete;
  ~JoinHandle() { std::move(task_).detach(); }

  AbortHandle abort_handle() const { return task_.abort_handle(); }

  // Lets the task run to its end unobserved (what dropping the handle does),
  // said at the call.
  void detach() && { std::move(task_).detach(); }

  // The output (or the cancellation) once the task has ended, else none after
  // keeping `waker` to wake when it does. For awaitables that combine several
  // waits; coroutines simply co_await.
  std::optional<xstd::Result<T>> poll(const zuda::future::Waker& waker) {
    auto outcome = task_.poll_outcome(waker);
    if (!outcome) return std::nullopt;
    if (!*outcome) return xstd::Result<T>(std::unexpected(xstd::Error(std::string(kTaskCancelled))));
    if constexpr (std::is_void_v<T>) {
      return xstd::Result<T>();
    } else {
      return xstd::Result<T>(std::move(**outcome));
    }
  }

  auto operator co_await() & noexcept { return awaiter(); }
  auto operator co_await() && noexcept { return awaiter(); }

 private:
  auto awaiter() noexcept {
    return zuda::future::PollAwaiter([this](const zuda::future::Waker& waker) { return poll(waker); });
  }

  zuda::future::Task<T> task_;
};

}  // namespace xruntime
