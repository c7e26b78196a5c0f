/*
 * Reads time from the steady clock and makes timers from the sleeps of one runtime, whose handle
 * each clock keeps.
 */
#include "xdb/clock.h"

#include <utility>

#include "xruntime/sleep.h"

namespace xdb {
namespace {

class SleepTimer final : public Timer {
 public:
  explicit SleepTimer(xruntime::Sleep sleep) : sleep_(std::move(sleep)) {}
  bool poll(const zuda::future::Waker& waker) override { return sleep_.poll(waker); }

 private:
  xruntime::Sleep sleep_;
};

class RuntimeClock final : public Clock {
 public:
  explicit RuntimeClock(xruntime::Handle runtime) : runtime_(std::move(runtime)) {}

  Instant now() const override { return std::chrono::steady_clock::now(); }
  std::unique_ptr<Timer> timer(Instant deadline) const override {
    // The runtime sleeps for a span, so the deadline becomes the time left: one 30 seconds ahead
    // of now() gives a 30-second sleep.
    return std::make_unique<SleepTimer>(runtime_.sleep(deadline - now()));
  }

 private:
  xruntime::Handle runtime_;
};

}  // namespace

std::shared_ptr<const Clock> runtime_clock(xruntime::Handle runtime) {
  return std::make_shared<RuntimeClock>(std::move(runtime));
}

}  // namespace xdb
