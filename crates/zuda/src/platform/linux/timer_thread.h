#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "zuda/future/runnable.h"
#include "zuda/executor/dispatcher.h"
#include "zuda/platform/linux/timer_heap.h"

namespace zuda::platform::linux_impl {

// A heap of deadlines served by one thread: when a deadline passes, its
// runnable goes to `on_due` (the background pool).
class TimerThread {
 public:
  using DueFn = std::move_only_function<void(future::Runnable)>;

  // Throws std::system_error when the thread cannot be started.
  explicit TimerThread(DueFn on_due);
  ~TimerThread();
  TimerThread(const TimerThread&) = delete;
  TimerThread& operator=(const TimerThread&) = delete;

  // After shut_down() the runnable is dropped on the calling thread.
  void push(executor::Instant deadline, future::Runnable runnable);
  // Joins the thread; returns the runnables whose deadline never came.
  std::vector<future::Runnable> shut_down();

 private:
  void serve();

  DueFn on_due_;
  std::mutex lock_;
  std::condition_variable changed_;
  TimerHeap timers_;  // guarded by lock_
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zuda::platform::linux_impl
