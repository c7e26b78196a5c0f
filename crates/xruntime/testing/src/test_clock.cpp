/*
 * Keeps a lead over the steady clock, converts instants back by subtracting it, and calls the
 * registered callbacks whenever the lead grows.
 */
#include "xruntime/testing/test_clock.h"

namespace xruntime::testing {

Clock::Instant TestClock::steady_moment_of(Instant at) const {
  const auto lead = ahead();
  // A deadline at the far end of the range stays there.
  if (at.time_since_epoch() < Instant::duration::min() + lead) return Instant::min();
  return at - lead;
}

Clock::JumpRegistration TestClock::on_jump(std::function<void()> jumped) {
  std::lock_guard guard(lock_);
  const std::uint64_t id = next_++;
  jumped_.emplace(id, std::move(jumped));
  return JumpRegistration([this, id] {
    std::lock_guard guard(lock_);
    jumped_.erase(id);
  });
}

void TestClock::advance(std::chrono::nanoseconds duration) {
  if (duration <= std::chrono::nanoseconds::zero()) return;
  std::lock_guard guard(lock_);
  ahead_.fetch_add(duration.count(), std::memory_order_acq_rel);
  // The lead has already grown, so callbacks read the new time. They run under lock_ and must not
  // register, unregister or advance.
  for (const auto& [id, jumped] : jumped_) jumped();
}

}  // namespace xruntime::testing
