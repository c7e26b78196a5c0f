#pragma once

// The bridge from the application to the async runtime: main-thread code runs
// a future on the runtime (the application's Runtime global) and gets back a
// framework Task, which any executor can await.
//
//   auto rows = xruntime::spawn_runtime(cx, read_rows(pool));   // in a handler
//   cx.spawn([rows = std::move(rows)](WeakEntity<View> view, WeakApp app) mutable {
//     return show_rows(std::move(rows), view, app);   // awaits rows, then updates through app
//   }).detach();
//
// A call makes one job, the runtime task, and returns that job's own Task, so
// a hop to the runtime and back costs two jobs: the runtime task and the
// task that awaits it, which holds the cancel guard itself (the Task):
//   - awaiting it yields the runtime task's output where the caller awaits it;
//     an output that comes first waits in the job;
//   - dropping it cancels the runtime task: the task stops at its next
//     suspension point and its frame is destroyed on a runtime worker; work
//     already done is not undone;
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
//
// spawn_runtime(handle, future) is the same hop for a task that holds the
// runtime's Handle instead of the App: a flow between two updates, awaiting
// each runtime step where it stands. It may be called on any thread.
//
//   auto rows = co_await xruntime::spawn_runtime(context.runtime, read_rows(pool));

#include <expected>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "xlog/location.h"
#include "xruntime/join_handle.h"
#include "xruntime/runtime.h"
#include "xstd/co_try.h"
#include "xstd/error.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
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

// The runtime task of a spawn: the future, its output as a SpawnResult.
template <typename R>
zuda::future::Future<SpawnResult<R>> as_spawn_result(zuda::future::Future<R> future) {
  if constexpr (std::is_void_v<R>) {
    co_await std::move(future);
    co_return SpawnResult<R>();
  } else {
    co_return SpawnResult<R>(co_await std::move(future));
  }
}

// What the waiter gets when the runtime cancelled the task.
template <typename R>
SpawnResult<R> cancelled_by_runtime() {
  return SpawnResult<R>(std::unexpected(xstd::Error(std::string(kTaskCancelled))));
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
  XCO_TRY(value);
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
  return app.global<Runtime>(caller).handle().spawn_task(detail::as_spawn_result(std::move(future)),
                                                         &detail::cancelled_by_runtime<R>);
}

// Runs `future` on `runtime`; see above.
template <typename R>
zuda::future::Task<SpawnResult<R>> spawn_runtime(const Handle& runtime, zuda::future::Future<R> future) {
  return runtime.spawn_task(detail::as_spawn_result(std::move(future)), &detail::cancelled_by_runtime<R>);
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
