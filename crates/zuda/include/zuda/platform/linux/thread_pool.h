#pragma once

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
// runnable once: the dispatcher's background pool, the async runtime's workers.
class ThreadPool {
 public:
  // Starts `threads` threads, named `name` when it is not empty (the system
  // keeps at most 15 characters); each runs `on_start`, when given, before
  // its first runnable. Throws std::system_error when a thread cannot be
  // started.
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

  std::mutex lock_;
  std::condition_variable work_;
  std::deque<future::Runnable> queue_;
  bool stopping_ = false;
  std::string name_;
  std::function<void()> on_start_;  // not changed after construction
  std::vector<std::thread> threads_;
  std::vector<std::thread::id> thread_ids_;  // not changed after construction
};

}  // namespace zuda::platform
