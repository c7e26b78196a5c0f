#pragma once

// The bridge from the application to the async runtime: main-thread code runs
// a future on the runtime (the application's Runtime global) and gets back a
// framework Task, which any executor can await.
//
//   auto rows = xruntime::spawn_runtime(cx, read_rows(pool));   // in a handler
//   cx.spawn([rows = std::move(rows)](WeakEntity<View>& view, WeakApp& app) mutable {
//     return show_rows(std::move(rows), view, app);   // awaits rows, then updates through app
//   }).detach();
//
// A call makes two jobs: the runtime task, and a background job that awaits
// its JoinHandle while holding a cancel guard over its abort handle. The Task
// returned is the background job's:
//   - awaiting it yields the runtime task's output where the caller awaits it;
//     an output that comes first waits in the background job;
//   - dropping it destroys the background job, whose guard aborts the runtime
//     task: the task stops at its next suspension point and its frame is
//     destroyed on a runtime worker; work already done is not undone;
//   - detaching it lets the runtime task run to its end; the output is dropped.
//
// The Task always yields a Result: the future's output R itself when R is an
// xstd::Result, else Result<R>. When the runtime cancels the task - it shut
// down, at quit or replaced by init(), while the task was pending - the waiter
// gets the error kTaskCancelled. A fatal error inside the future stops the
// program where it happens, as everywhere.
//
// spawn_runtime(task, app, f) chains a step after a task that yields a
// Result<V>: on the runtime it awaits `task`, ends with its error when it
// failed (f is never called), else awaits the future f(value) returns, whose
// output must be a Result too. Reading rows and then building records from
// them run on the runtime this way; only the final result comes back.
//
// Both are called on the main thread. Without a Runtime global they stop the
// program with "no global of type xruntime::runtime::Runtime exists", naming
// the caller.

#include <expected>
#include <functional>
#include <type_traits>
#include <utility>

#include "xlog/location.h"
#include "xruntime/join_handle.h"
#include "xruntime/runtime.h"
#include "xstd/error.h"
#include "zuda/app/app.h"
#include "zuda/future/call_owned.h"
#include "zuda/future/future.h"
#include "zuda/future/task.h"

namespace xruntime {

namespace detail {

template <typename R>
struct SpawnResultOf {
  using type = xstd::Result<R>;
};
template <typename V>
struct SpawnResultOf<xstd::Result<V>> {
  using type = xstd::Result<V>;
};

template <typename R>
inline constexpr bool is_result = false;
template <typename V>
inline constexpr bool is_result<xstd::Result<V>> = true;

}  // namespace detail

// What the task of spawn_runtime yields for a future of output R.
template <typename R>
using SpawnResult = typename detail::SpawnResultOf<R>::type;

namespace detail {

// Aborts the runtime task when it is destroyed. After a normal completion that
// abort reaches a finished task and does nothing.
class CancelGuard {
 public:
  explicit CancelGuard(AbortHandle abort) : abort_(std::move(abort)) {}
  CancelGuard(CancelGuard&& other) noexcept : abort_(std::exchange(other.abort_, AbortHandle())) {}
  CancelGuard& operator=(CancelGuard&&) = delete;
  ~CancelGuard() { abort_.abort(); }

 private:
  AbortHandle abort_;
};

// The background job of a spawn: waits for the runtime task.
template <typename R>
zuda::future::Future<SpawnResult<R>> await_runtime_task([[maybe_unused]] CancelGuard cancel_guard,
                                                        JoinHandle<R> joined) {
  xstd::Result<R> output = co_await std::move(joined);
  if (!output) co_return std::unexpected(std::move(output).error());
  if constexpr (std::is_void_v<R>) {
    co_return SpawnResult<R>();
  } else {
    co_return SpawnResult<R>(std::move(*output));
  }
}

// The future that `F` returns for a V, and its output.
template <typename V, typename F>
struct StepFuture {
  using type = std::invoke_result_t<F&, V>;
};
template <typename F>
struct StepFuture<void, F> {
  using type = std::invoke_result_t<F&>;
};
template <typename V, typename F>
using StepOutput = typename zuda::future::detail::FutureOutput<typename StepFuture<V, F>::type>::type;

// The runtime task of a chained spawn.
template <typename V, typename F>
zuda::future::Future<StepOutput<V, F>> then_on_runtime(zuda::future::Task<xstd::Result<V>> first, F then) {
  xstd::Result<V> value = co_await std::move(first);
  if (!value) co_return std::unexpected(std::move(value).error());
  if constexpr (std::is_void_v<V>) {
    co_return co_await std::invoke(then);
  } else {
    co_return co_await std::invoke(then, std::move(*value));
  }
}

}  // namespace detail

// Runs `future` on the application's runtime; see above.
template <typename R>
zuda::future::Task<SpawnResult<R>> spawn_runtime(const zuda::App& app, zuda::future::Future<R> future,
                                                 xlog::Location caller = xlog::Location::current()) {
  JoinHandle<R> joined = app.global<Runtime>(caller).spawn(std::move(future));
  detail::CancelGuard cancel_guard(joined.abort_handle());
  return app.background_executor().spawn(detail::await_runtime_task(std::move(cancel_guard), std::move(joined)));
}

// Chains `f` on the runtime after `task`; see above.
template <typename V, typename F>
auto spawn_runtime(zuda::future::Task<xstd::Result<V>> task, const zuda::App& app, F f,
                   xlog::Location caller = xlog::Location::current()) {
  static_assert(detail::is_result<detail::StepOutput<V, F>>,
                "the follow-up of a chained spawn returns a future of an xstd::Result");
  return spawn_runtime(app, detail::then_on_runtime(std::move(task), std::move(f)), caller);
}

}  // namespace xruntime
