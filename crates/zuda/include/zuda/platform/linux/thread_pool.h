#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zuda/future/runnable.h"

namespace zuda::platform {

// Threads that run runnables from one shared queue, any number at once, each
// runnable once: the dispatcher's background pool, the secret store's calls.
// A thread starts when a runnable finds none waiting, up to the pool's size,
// and ends once it has waited kIdleEnd for work: a pool with nothing to do
// has no threads, and wakes nobody. A second is long enough to serve work
// that comes in bursts without starting a thread for each, and short enough
// that the threads of a burst are gone once the program comes to rest (each
// one wakes once more to end, so the sooner the better).
class ThreadPool {
 public:
  static constexpr std::chrono::seconds kIdleEnd{1};

  // A pool of at most `threads` threads (at least one), named `name` when it
  // is not empty (the system keeps at most 15 characters); each runs
  // `on_start`, when given, before its first runnable. A thread that cannot
  // be started leaves the runnable to the threads there are; the program
  // stops when there are none.
  explicit ThreadPool(std::size_t threads, std::string name = {}, std::function<void()> on_start = {});
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // After shut_down() the runnable is dropped on the calling thread.
  void push(future::Runnable runnable);
  // Joins the threads once they finish what they are running; returns what
  // never ran.
  std::deque<future::Runnable> shut_down();

  // True on one of this pool's threads.
  bool is_pool_thread() const;

 private:
  void serve();

  const std::size_t most_threads_;
  std::mutex lock_;
  std::condition_variable work_;
  // Guarded by lock_.
  std::deque<future::Runnable> queue_;
  bool stopping_ = false;
  std::size_t live_ = 0;
  std::size_t waiting_ = 0;
  std::vector<std::thread> threads_;
  // Threads that ended for want of work, to be joined.
  std::vector<std::thread> ended_;
  // Not changed after construction.
  std::string name_;
  std::function<void()> on_start_;
};

}  // namespace zuda::platform
