#pragma once

// The time a pool goes by: when its connections were opened and last used
// (idle and lifetime limits) and how long an acquire may wait. The program
// uses the runtime's clock; tests inject one they move by hand
// (xdb/testing/manual_clock.h).

#include <chrono>
#include <memory>

#include "xruntime/runtime.h"
#include "zuda/future/waker.h"

namespace xdb {

using Instant = std::chrono::steady_clock::time_point;

// A wait for a deadline, polled beside other waits.
class Timer {
 public:
  virtual ~Timer() = default;
  // True once the deadline has passed; otherwise keeps `waker` to wake then.
  virtual bool poll(const zuda::future::Waker& waker) = 0;
};

// Shared by a pool and its waiters; called from any thread.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
  virtual std::unique_ptr<Timer> timer(Instant deadline) const = 0;
};

// The steady clock, with timers of `runtime`.
std::shared_ptr<const Clock> runtime_clock(xruntime::Handle runtime);

}  // namespace xdb
