#pragma once

// The shared heart of a Runtime: the worker pool, the blocking threads, the
// reactor and the list of live tasks. The Runtime owns it and shuts it down;
// Handles share it, and its tasks refer to it only weakly (their schedule
// function and enlistment), so no task keeps it alive.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "reactor.h"
#include "xruntime/join_handle.h"
#include "xruntime/runtime.h"
#include "xstd/error.h"
#include "zuda/future/runnable.h"
#include "zuda/platform/linux/thread_pool.h"

namespace xruntime::detail {

class Core : public std::enable_shared_from_this<Core> {
 public:
  static xstd::Result<std::shared_ptr<Core>> start(std::size_t worker_threads, std::shared_ptr<Clock> clock,
                                                   TaskWatch watch);

  Core(std::shared_ptr<Reactor> reactor, TaskWatch watch);
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;
  ~Core();

  const std::shared_ptr<Reactor>& reactor() const { return reactor_; }
  // The watch's token for a task being spawned; none without a watch.
  std::shared_ptr<void> watch_spawn() const { return watch_ ? watch_() : nullptr; }

  std::uint64_t next_task_id() { return next_task_id_.fetch_add(1, std::memory_order_relaxed); }
  // Adds a task to the live list; false once shutdown has begun.
  bool enlist(std::uint64_t id, AbortHandle abort);
  // Takes a task off the list (its frame is being destroyed).
  void delist(std::uint64_t id);

  void schedule(zuda::future::Runnable runnable) { workers_->push(std::move(runnable)); }
  // Starts the blocking threads at the first call; after shutdown the
  // runnable is dropped on the calling thread.
  void schedule_blocking(zuda::future::Runnable runnable);
  bool is_worker_thread() const { return workers_->is_pool_thread(); }

  // The runtime whose worker thread calls, else null: each worker names its
  // runtime in a thread-local when it starts.
  static std::shared_ptr<Core> current();

  // Aborts the live tasks, waits until their frames are gone, then stops the
  // workers, the blocking threads and the reactor. Idempotent.
  void shut_down();

 private:
  std::atomic<std::uint64_t> next_task_id_{0};

  std::mutex lock_;
  std::condition_variable drained_;
  // Guarded by lock_.
  bool closing_ = false;
  std::unordered_map<std::uint64_t, AbortHandle> live_;

  std::shared_ptr<Reactor> reactor_;
  const TaskWatch watch_;
  std::optional<zuda::platform::ThreadPool> workers_;  // started by start(), once the core is shared

  std::mutex blocking_lock_;
  // Guarded by blocking_lock_: none until the first blocking call, and none
  // again once shut down.
  std::unique_ptr<zuda::platform::ThreadPool> blocking_;
  bool blocking_closed_ = false;
};

}  // namespace xruntime::detail
