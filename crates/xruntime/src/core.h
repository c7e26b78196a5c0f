#pragma once

// The shared heart of a Runtime: the worker pool, the reactor and the list of
// live tasks. The Runtime owns it and shuts it down; Handles share it, and its
// tasks refer to it only weakly (their schedule function and enlistment), so
// no task keeps it alive.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "reactor.h"
#include "xruntime/join_handle.h"
#include "xstd/error.h"
#include "zuda/future/runnable.h"
#include "zuda/platform/thread_pool.h"

namespace xruntime::detail {

class Core {
 public:
  static xstd::Result<std::shared_ptr<Core>> start(std::size_t worker_threads);

  Core(std::shared_ptr<Reactor> reactor, std::size_t worker_threads);
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;
  ~Core();

  const std::shared_ptr<Reactor>& reactor() const { return reactor_; }

  std::uint64_t next_task_id() { return next_task_id_.fetch_add(1, std::memory_order_relaxed); }
  // Adds a task to the live list; false once shutdown has begun.
  bool enlist(std::uint64_t id, AbortHandle abort);
  // Takes a task off the list (its frame is being destroyed).
  void delist(std::uint64_t id);

  void schedule(zuda::future::Runnable runnable) { workers_.push(std::move(runnable)); }
  bool is_worker_thread() const { return workers_.is_pool_thread(); }

  // Aborts the live tasks, waits until their frames are gone, then stops the
  // workers and the reactor. Idempotent.
  void shut_down();

 private:
  std::atomic<std::uint64_t> next_task_id_{0};

  std::mutex lock_;
  std::condition_variable drained_;
  // Guarded by lock_.
  bool closing_ = false;
  std::unordered_map<std::uint64_t, AbortHandle> live_;

  std::shared_ptr<Reactor> reactor_;
  zuda::platform::ThreadPool workers_;
};

}  // namespace xruntime::detail
