/*
 * Keeps timers in a binary heap whose front has the earliest deadline; equal deadlines come out in
 * push order, by a running counter. Nothing here locks, so the owner must serialize the calls.
 */
#include "zuda/platform/linux/timer_heap.h"

#include <algorithm>

namespace zuda::platform {

// The standard heap functions put the greatest element in front, so comparing by "later" brings
// the earliest there.
bool TimerHeap::later(const Timer& a, const Timer& b) {
  return a.deadline != b.deadline ? a.deadline > b.deadline : a.order > b.order;
}

bool TimerHeap::push(executor::Instant deadline, future::Runnable runnable) {
  const std::uint64_t order = next_order_++;
  timers_.push_back(Timer{deadline, order, std::move(runnable)});
  std::push_heap(timers_.begin(), timers_.end(), later);
  // True when the new timer became the front, which means a thread waiting for the old front must
  // wait anew.
  return timers_.front().order == order;
}

std::optional<future::Runnable> TimerHeap::pop_due(executor::Instant now) {
  if (timers_.empty() || timers_.front().deadline > now) return std::nullopt;
  std::pop_heap(timers_.begin(), timers_.end(), later);
  future::Runnable due = std::move(timers_.back().runnable);
  timers_.pop_back();
  return due;
}

std::vector<future::Runnable> TimerHeap::take_all() {
  std::vector<future::Runnable> runnables;
  runnables.reserve(timers_.size());
  // The runnables leave in heap order, which need not be deadline order.
  for (auto& timer : timers_) runnables.push_back(std::move(timer.runnable));
  timers_.clear();
  return runnables;
}

}  // namespace zuda::platform
