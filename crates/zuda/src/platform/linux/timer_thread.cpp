/*
 * One thread sleeps until the earliest deadline in the heap and hands each due runnable to the
 * callback. Pushes and shutdown change the state under lock_ and wake it through changed_.
 */
#include "platform/linux/timer_thread.h"

namespace zuda::platform::linux_impl {

TimerThread::TimerThread(DueFn on_due) : on_due_(std::move(on_due)), thread_([this] { serve(); }) {}

TimerThread::~TimerThread() { shut_down(); }

void TimerThread::push(executor::Instant deadline, future::Runnable runnable) {
  bool earliest = false;
  {
    std::lock_guard guard(lock_);
    if (stopping_) return;  // dropped on return, outside the lock
    earliest = timers_.push(deadline, std::move(runnable));
  }
  // A timer behind the front needs no wake-up: the thread already wakes before it is due.
  if (earliest) changed_.notify_one();
}

std::vector<future::Runnable> TimerThread::shut_down() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  changed_.notify_one();
  // The destructor calls this again after an explicit shutdown, when there is nothing left to
  // join.
  if (thread_.joinable()) thread_.join();
  std::lock_guard guard(lock_);
  return timers_.take_all();
}

void TimerThread::serve() {
  std::unique_lock guard(lock_);
  while (!stopping_) {
    if (timers_.empty()) {
      changed_.wait(guard);
      continue;
    }
    auto due = timers_.pop_due(std::chrono::steady_clock::now());
    if (!due) {
      changed_.wait_until(guard, timers_.next_deadline());
      continue;
    }
    // The callback runs unlocked, so it may push a new timer without blocking on lock_.
    guard.unlock();
    on_due_(std::move(*due));
    guard.lock();
  }
}

}  // namespace zuda::platform::linux_impl
