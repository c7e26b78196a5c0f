#include "zuda/platform/frame_ticker.h"

#include <cmath>
#include <cstdint>
#include <mutex>
#include <utility>

#include "zuda/executor/background_executor.h"
#include "zuda/executor/foreground_executor.h"
#include "zuda/future/future.h"
#include "zuda/future/waker.h"

namespace zuda::platform {

// The wake-up that crosses from the timers to the main thread. Raising it
// while it is raised changes nothing: that is where ticks merge. Closing it
// ends the wait for good.
class detail::TickSignal {
 public:
  // Any thread.
  void raise() {
    std::optional<future::Waker> waker;
    {
      std::lock_guard guard(lock_);
      if (raised_ || closed_) return;
      raised_ = true;
      waker = waker_;
    }
    if (waker) waker->wake();
  }

  void close() {
    std::optional<future::Waker> waker;
    {
      std::lock_guard guard(lock_);
      closed_ = true;
      waker = std::exchange(waker_, std::nullopt);
    }
  }

  // Completes once the signal is raised (lowering it again) or closed; true
  // while it is open. It never completes at its first poll: a tick whose
  // callback overran the period finds the signal raised already, and the
  // job goes to the back of the main queue first, so the main loop turns
  // (reads its descriptors, runs what was queued meanwhile) between two
  // ticks.
  class Awaiter final : public future::ParkingAwaiter {
   public:
    explicit Awaiter(TickSignal& signal) : signal_(signal) {}
    bool poll(const future::Waker& waker) override {
      if (!std::exchange(polled_, true)) {
        waker.wake();
        return false;
      }
      return signal_.take(waker, open_);
    }
    bool await_resume() const noexcept { return open_; }

   private:
    TickSignal& signal_;
    bool polled_ = false;
    bool open_ = true;
  };
  Awaiter raised() { return Awaiter(*this); }

 private:
  bool take(const future::Waker& waker, bool& open) {
    std::optional<future::Waker> replaced;  // released after the lock
    std::lock_guard guard(lock_);
    open = !closed_;
    if (closed_ || std::exchange(raised_, false)) return true;
    replaced = future::keep_waker(waker_, waker);
    return false;
  }

  std::mutex lock_;
  bool raised_ = false;
  bool closed_ = false;
  std::optional<future::Waker> waker_;
};

namespace {

// On the dispatcher's timers: raises the signal at every deadline, locked to
// `start`; a late tick skips the deadlines already past.
future::Future<void> pace(std::shared_ptr<detail::TickSignal> signal, executor::BackgroundExecutor timers,
                          executor::Instant start, std::chrono::nanoseconds period) {
  std::int64_t next = 1;
  for (;;) {
    const executor::Instant due = start + next * period;
    co_await timers.timer(due - timers.dispatcher()->now());
    signal->raise();
    next = (timers.dispatcher()->now() - start) / period + 1;
  }
}

// On the main thread: one callback per wake-up, however many ticks it carries.
future::Future<void> deliver(std::shared_ptr<detail::TickSignal> signal,
                             std::shared_ptr<FrameTicker::OnTick> on_tick) {
  for (;;) {
    const bool open = co_await signal->raised();
    if (!open) co_return;  // stopped, maybe by the callback itself
    (*on_tick)();
  }
}

}  // namespace

std::chrono::nanoseconds FrameTicker::period_for(std::optional<float> refresh_rate) {
  float rate = refresh_rate.value_or(kDefaultRefreshRate);
  if (!std::isfinite(rate) || rate <= 0.0f) rate = kDefaultRefreshRate;
  return std::chrono::nanoseconds(std::llround(1e9 / static_cast<double>(rate)));
}

FrameTicker::FrameTicker(std::shared_ptr<executor::PlatformDispatcher> dispatcher, std::chrono::nanoseconds period,
                         OnTick on_tick)
    : dispatcher_(std::move(dispatcher)),
      period_(period),
      on_tick_(std::make_shared<OnTick>(std::move(on_tick))) {}

FrameTicker::~FrameTicker() { stop(); }

void FrameTicker::start() {
  if (running()) return;
  signal_ = std::make_shared<detail::TickSignal>();
  const executor::BackgroundExecutor timers(dispatcher_);
  delivery_.emplace(executor::ForegroundExecutor(dispatcher_).spawn(deliver(signal_, on_tick_)));
  pacing_.emplace(timers.spawn(pace(signal_, timers, dispatcher_->now(), period_)));
}

void FrameTicker::stop() {
  if (!running()) return;
  // The callback may be the one stopping: its loop ends when it returns.
  signal_->close();
  // Dropping a task cancels its job: neither is polled again.
  pacing_.reset();
  delivery_.reset();
  signal_.reset();
}

void FrameTicker::set_period(std::chrono::nanoseconds period) {
  if (period == period_) return;
  period_ = period;
  if (!running()) return;
  stop();
  start();
}

}  // namespace zuda::platform
