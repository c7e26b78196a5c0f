#pragma once

// TestClock: a runtime clock that runs with the steady clock and that a test
// moves forward at once, so a limit of minutes runs out without the minutes
// passing while the runtime's real work - sockets, threads, the main loop -
// goes on.
//
//   auto clock = std::make_shared<xruntime::testing::TestClock>();
//   xruntime::Runtime runtime(2, clock);
//   auto nap = runtime.handle().sleep(5min);
//   clock->advance(5min);                     // the timer fires now
//
// advance() returns once every runtime on the clock has been told: the
// timers it made due fire on their reactors' threads right after. The clock
// never moves back. Any thread may advance it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "xruntime/clock.h"

namespace xruntime::testing {

class TestClock final : public Clock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now() + ahead(); }
  Instant steady_moment_of(Instant at) const override;
  JumpRegistration on_jump(std::function<void()> jumped) override;

  // Moves the clock `duration` forward (nothing for zero or less).
  void advance(std::chrono::nanoseconds duration);
  // How far it runs ahead of the steady clock.
  std::chrono::nanoseconds ahead() const { return std::chrono::nanoseconds(ahead_.load(std::memory_order_acquire)); }

 private:
  std::atomic<std::chrono::nanoseconds::rep> ahead_{0};

  std::mutex lock_;
  // Guarded by lock_; called under it, so an unregistered one is not running.
  std::map<std::uint64_t, std::function<void()>> jumped_;
  std::uint64_t next_ = 0;
};

}  // namespace xruntime::testing
