#include "platform/linux/timer_thread.h"

#include <algorithm>

namespace zuda::platform::linux_impl {

TimerThread::TimerThread(DueFn on_due) : on_due_(std::move(on_due)), thread_([this] { serve(); }) {}

TimerThread::~TimerThread() { shut_down(); }

bool TimerThread::later(const Timer& a, const Timer& b) {
  return a.deadline != b.deadline ? a.deadline > b.deadline : a.order > b.order;
}

void TimerThread::push(Instant deadline, future::Runnable runnable) {
  bool earliest = false;
  {
    std::lock_guard guard(lock_);
    if (stopping_) return;  // dropped on return, outside the lock
    heap_.push_back(Timer{deadline, next_order_++, std::move(runnable)});
    std::push_heap(heap_.begin(), heap_.end(), later);
    earliest = heap_.front().order == next_order_ - 1;
  }
  if (earliest) changed_.notify_one();
}

std::vector<future::Runnable> TimerThread::shut_down() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  changed_.notify_one();
  if (thread_.joinable()) thread_.join();
  std::vector<future::Runnable> never_due;
  std::lock_guard guard(lock_);
  for (auto& timer : heap_) never_due.push_back(std::move(timer.runnable));
  heap_.clear();
  return never_due;
}

void TimerThread::serve() {
  std::unique_lock guard(lock_);
  while (!stopping_) {
    if (heap_.empty()) {
      changed_.wait(guard);
      continue;
    }
    const Instant deadline = heap_.front().deadline;
    if (std::chrono::steady_clock::now() < deadline) {
      changed_.wait_until(guard, deadline);
      continue;
    }
    std::pop_heap(heap_.begin(), heap_.end(), later);
    future::Runnable due = std::move(heap_.back().runnable);
    heap_.pop_back();
    guard.unlock();
    on_due_(std::move(due));
    guard.lock();
  }
}

}  // namespace zuda::platform::linux_impl
