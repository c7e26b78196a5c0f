#pragma once

// The async runtime: where network, database and file work runs, off the main
// thread and off the background pool.
//
// A Runtime owns
//   - N worker threads ("runtime-worker") that run its tasks from one queue;
//     a task's successive polls may run on different workers;
//   - a reactor thread ("runtime-reactor"): one epoll over an eventfd, a
//     timerfd for the runtime's timers (Sleep) and the descriptors its tasks
//     watch (IoWatch). It only wakes the tasks concerned; they run on workers;
//   - a clock (clock.h) its timers run on, and the work on it reads for its
//     deadlines: the steady clock, unless a test gives it one of its own;
//   - a TaskWatch (below), given only by a test.
// Tasks are jobs of the framework's task core: a wake-up re-queues a task on
// the workers and never runs it inline; aborting a task destroys its frame on
// a worker.
//
// Spawning returns a JoinHandle (join_handle.h), which any executor can await.
// A Handle is a copyable way to the runtime for code that spawns, sleeps or
// watches from inside its tasks; it does not keep the threads running.
//
// Blocking calls (file reads and writes, anything that waits inside the
// system) never run on a worker: spawn_blocking runs them on the runtime's
// blocking threads ("runtime-blocker", started at the first such call, at
// most kBlockingThreads calls at once, the rest wait their turn). Each call is
// a task like any other: awaited through its JoinHandle, aborted only before
// it starts (a call under way runs to its end), and cancelled by shutdown
// when it has not started.
//
// Shutting down - destroying the Runtime - aborts every task still alive and
// waits until the workers have destroyed their frames, so RAII cleanup runs on
// a runtime thread and every waiter sees the cancellation; then it joins the
// threads. Afterwards a spawn returns a handle that reports cancellation
// without running the future, a new watch fails, and timers that have not
// fired never fire. Shutdown waits for blocking calls under way to return.
// Destroying a Runtime on one of its own threads stops the program.
//
// The application keeps one as a global (init below); only the main thread
// touches it there. The bridge that spawns on it from the application is
// spawn_runtime.h.

#include <sched.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "xruntime/clock.h"
#include "xruntime/io_watch.h"
#include "xruntime/join_handle.h"
#include "xruntime/sleep.h"
#include "xstd/error.h"
#include "zuda/Forward.h"
#include "zuda/future/future.h"
#include "zuda/future/runnable.h"
#include "zuda/future/task.h"

namespace xruntime {

// How many blocking calls of one runtime run at once.
inline constexpr std::size_t kBlockingThreads = 4;

// Whether the calling thread is a blocking thread of some runtime: where
// work that must never hold up the main thread checks that it runs.
bool on_blocking_thread();

// Called on the spawning thread as each task of a runtime is spawned (a
// blocking call too); what it returns stays with the task's job until the
// job is freed: the task has ended and whoever awaits it has taken its
// output, so the work the output wakes is queued by then. The program's
// runtimes have none; a test's main loop counts the tokens alive to know
// when the work the program handed its runtime has settled.
using TaskWatch = std::function<std::shared_ptr<void>()>;

namespace detail {

class Core;

// A task's place in its runtime's list of live tasks. The task's own frame
// holds it, so destroying the frame - at completion or abort - takes the task
// off the list; shutdown waits for the list to empty.
class Enlistment {
 public:
  Enlistment(std::weak_ptr<Core> core, std::uint64_t id) : core_(std::move(core)), id_(id) {}
  Enlistment(Enlistment&& other) noexcept : core_(std::move(other.core_)), id_(other.id_) {}
  Enlistment& operator=(Enlistment&&) = delete;
  ~Enlistment();

 private:
  std::weak_ptr<Core> core_;
  std::uint64_t id_;
};

template <typename T>
zuda::future::Future<T> run_enlisted(zuda::future::Future<T> body, [[maybe_unused]] Enlistment enlistment) {
  co_return co_await std::move(body);
}

// The future of one blocking call: it calls `call` at its first poll.
template <typename F>
  requires std::is_void_v<std::invoke_result_t<F&>>
zuda::future::Future<void> call_blocking(F call) {
  call();
  co_return;
}

template <typename F>
zuda::future::Future<std::invoke_result_t<F&>> call_blocking(F call) {
  co_return call();
}

}  // namespace detail

class Handle {
 public:
  // The runtime whose worker thread calls, or none on any other thread: the
  // current runtime, which code running in a task can spawn on.
  static std::optional<Handle> try_current();

  // Runs `future` on the runtime's workers; it starts at once.
  template <typename T>
  JoinHandle<T> spawn(zuda::future::Future<T> future) const {
    return JoinHandle<T>(spawn_task(std::move(future)));
  }

  // As spawn, returning the job's own task: dropping it aborts the runtime
  // task, and when the runtime cancels the task it yields on_cancelled()
  // (the bridge of spawn_runtime.h).
  template <typename T>
  zuda::future::Task<T> spawn_task(zuda::future::Future<T> future,
                                   typename zuda::future::Task<T>::CancelledOutput on_cancelled = nullptr) const {
    return spawn_job(schedule(), std::move(future), on_cancelled);
  }

  // Calls `call` (anything callable once with no arguments) on one of the
  // runtime's blocking threads; the handle yields what it returns.
  template <typename F, typename R = std::invoke_result_t<F&>>
  JoinHandle<R> spawn_blocking(F call) const {
    return JoinHandle<R>(spawn_job(schedule_blocking(), detail::call_blocking(std::move(call))));
  }

  // The runtime's clock, and what it reads now: deadlines of work on the
  // runtime are measured on it, as its timers are.
  const std::shared_ptr<Clock>& clock() const;
  Clock::Instant now() const;

  // A timer that completes once `duration` has passed (at once for zero or less).
  Sleep sleep(std::chrono::nanoseconds duration) const;
  // A timer that completes once the clock reads `deadline` (at once if it does).
  Sleep sleep_until(Clock::Instant deadline) const;

  // Reports the readiness of `fd` for `interest` (io_watch.h). Fails when the
  // descriptor cannot be watched (a regular file, one already watched) or the
  // runtime has shut down.
  xstd::Result<IoWatch> watch(int fd, IoWatch::Interest interest) const;

 private:
  friend class Runtime;
  explicit Handle(std::shared_ptr<detail::Core> core) : core_(std::move(core)) {}

  template <typename T>
  zuda::future::Task<T> spawn_job(zuda::future::ScheduleFn schedule, zuda::future::Future<T> future,
                                  typename zuda::future::Task<T>::CancelledOutput on_cancelled = nullptr) const {
    const std::uint64_t id = next_task_id();
    auto [runnable, task] = zuda::future::make_job(
        detail::run_enlisted(std::move(future), detail::Enlistment(core_, id)), std::move(schedule), on_cancelled);
    // Refused once the runtime shuts down: the runnable then drops the
    // unstarted future on return, and the task reports the cancellation.
    if (enlist(id, task.abort_handle())) std::move(runnable).schedule();
    return task;
  }

  std::uint64_t next_task_id() const;
  bool enlist(std::uint64_t id, AbortHandle abort) const;
  // Where the runtime's tasks run: its workers, or its blocking threads.
  zuda::future::ScheduleFn schedule() const;
  zuda::future::ScheduleFn schedule_blocking() const;

  std::shared_ptr<detail::Core> core_;
};

class Runtime {
 public:
  static constexpr std::string_view type_name = "xruntime::runtime::Runtime";

  // Starts the worker threads and the reactor, on the steady clock or on
  // `clock`, with `watch` told of every spawn when given. Stops the program
  // with "runtime should be initialized: " and the reason when that fails (no
  // threads, no epoll, or zero workers).
  explicit Runtime(std::size_t worker_threads);
  Runtime(std::size_t worker_threads, std::shared_ptr<Clock> clock, TaskWatch watch = {});
  Runtime(Runtime&&) noexcept = default;
  Runtime& operator=(Runtime&& other) noexcept;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  // Shuts down (see above); a moved-from Runtime does nothing.
  ~Runtime();

  Handle handle() const { return Handle(core_); }

  template <typename T>
  JoinHandle<T> spawn(zuda::future::Future<T> future) const {
    return handle().spawn(std::move(future));
  }

 private:
  void shut_down();

  std::shared_ptr<detail::Core> core_;
};

// The application's worker threads: one per core the process may run on,
// from two to five. The workers only compute (waits are the reactor's), so
// more workers than cores would only take turns.
std::size_t application_worker_threads(const cpu_set_t& allowed_cores);

// Creates a Runtime of application_worker_threads() for the process's
// cores, on the steady clock or on `clock` (with `watch`, for a test), and
// stores it as the application's global, replacing - and so shutting down -
// any earlier one.
void init(zuda::App& app);
void init(zuda::App& app, std::shared_ptr<Clock> clock, TaskWatch watch = {});

}  // namespace xruntime
