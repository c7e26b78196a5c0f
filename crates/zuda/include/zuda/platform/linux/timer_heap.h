#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "zuda/future/runnable.h"
#include "zuda/executor/dispatcher.h"

namespace zuda::platform {

// Runnables waiting for their deadlines, earliest first; timers with equal
// deadlines come due in the order they were armed. Not synchronized: the
// dispatcher's timer thread, the test dispatcher's virtual clock, each under
// its own lock.
class TimerHeap {
 public:
  // Arms `runnable` for `deadline`; true when it is now the earliest timer.
  bool push(executor::Instant deadline, future::Runnable runnable);

  bool empty() const { return timers_.empty(); }
  std::size_t size() const { return timers_.size(); }
  // The earliest deadline; the heap must not be empty.
  executor::Instant next_deadline() const { return timers_.front().deadline; }

  // Removes and returns the earliest timer's runnable when its deadline is not
  // after `now`.
  std::optional<future::Runnable> pop_due(executor::Instant now);
  // Removes every timer; their runnables, in no particular order.
  std::vector<future::Runnable> take_all();

 private:
  struct Timer {
    executor::Instant deadline;
    std::uint64_t order;
    future::Runnable runnable;
  };
  // Heap order: the earliest deadline, then the earliest armed, on top.
  static bool later(const Timer& a, const Timer& b);

  std::vector<Timer> timers_;
  std::uint64_t next_order_ = 0;
};

}  // namespace zuda::platform
