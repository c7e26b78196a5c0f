#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "zuda/future/runnable.h"

namespace zuda::platform::linux_impl {

// Background threads that run runnables from one shared queue, any number at
// once, each runnable once.
class ThreadPool {
 public:
  // Throws std::system_error when a thread cannot be started.
  explicit ThreadPool(std::size_t threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // After shut_down() the runnable is dropped on the calling thread.
  void push(future::Runnable runnable);
  // Joins the threads once they finish what they are running; returns what
  // never ran.
  std::deque<future::Runnable> shut_down();

 private:
  void serve();

  std::mutex lock_;
  std::condition_variable work_;
  std::deque<future::Runnable> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zuda::platform::linux_impl
