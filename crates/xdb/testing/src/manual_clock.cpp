/*
 * Keeps the time as a value that only advance() moves, along with a table of wakers for timers
 * polled before their deadline. A timer gets its id from the clock, polls through it and takes its
 * entry out when destroyed; advance() removes the entries that have come due and wakes them.
 */
#include "xdb/testing/manual_clock.h"

#include <utility>
#include <vector>

namespace xdb::testing {

class ManualClock::ManualTimer final : public Timer {
 public:
  ManualTimer(std::shared_ptr<const ManualClock> clock, std::uint64_t id, Instant deadline)
      : clock_(std::move(clock)), id_(id), deadline_(deadline) {}
  ~ManualTimer() override { clock_->forget(id_); }

  bool poll(const zuda::future::Waker& waker) override { return clock_->poll(id_, deadline_, waker); }

 private:
  std::shared_ptr<const ManualClock> clock_;
  std::uint64_t id_;
  Instant deadline_;
};

Instant ManualClock::now() const {
  std::lock_guard guard(lock_);
  return now_;
}

std::unique_ptr<Timer> ManualClock::timer(Instant deadline) const {
  std::lock_guard guard(lock_);
  // shared_from_this() throws unless a shared_ptr already owns the clock. The timer's share then
  // keeps the clock alive for forget().
  return std::make_unique<ManualTimer>(shared_from_this(), next_id_++, deadline);
}

void ManualClock::advance(std::chrono::nanoseconds duration) {
  std::vector<zuda::future::Waker> due;  // woken after the lock
  {
    std::lock_guard guard(lock_);
    now_ += duration;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
      if (it->second.first > now_) {
        ++it;
        continue;
      }
      due.push_back(std::move(it->second.second));
      it = waiting_.erase(it);
    }
  }
  // lock_ is free by now, since a wake that polled or destroyed a timer would take it again.
  for (const auto& waker : due) waker.wake();
}

bool ManualClock::poll(std::uint64_t id, Instant deadline, const zuda::future::Waker& waker) const {
  std::optional<zuda::future::Waker> replaced;  // released after the lock
  std::lock_guard guard(lock_);
  // A deadline equal to now_ counts as reached, as in advance(). Checking and registering under
  // one lock leaves no gap in which advance() could pass the timer by.
  if (deadline <= now_) return true;
  auto [entry, inserted] = waiting_.try_emplace(id, deadline, waker);
  if (!inserted) replaced = std::exchange(entry->second.second, waker);
  return false;
}

void ManualClock::forget(std::uint64_t id) const {
  std::optional<zuda::future::Waker> dropped;
  std::lock_guard guard(lock_);
  // There is no entry when the timer was never left waiting, or when advance() has already taken
  // it.
  if (const auto found = waiting_.find(id); found != waiting_.end()) {
    dropped = std::move(found->second.second);
    waiting_.erase(found);
  }
}

}  // namespace xdb::testing
