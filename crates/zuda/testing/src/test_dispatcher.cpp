/*
 * Runs async jobs on the calling thread under a clock that moves only on request, so tests need no
 * real waiting. Dispatched jobs gather in a main queue, a background queue and a timer heap, all
 * guarded by one lock, and run when the test ticks, advances the clock or parks. Due timers move
 * to the background queue, from where they run like other jobs.
 */
#include "zuda/testing/test_dispatcher.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "zuda/future/parker.h"
#include "zuda/platform/linux/timer_heap.h"

namespace zuda::testing {

class TestDispatcher::Core final : public executor::PlatformDispatcher {
 public:
  explicit Core(Options options) {
    // Without a seed the order is fixed: a ready main job first, then the oldest background job. A
    // seed makes the choice random but repeatable.
    if (options.seed) rng_.emplace(*options.seed);
  }

  bool is_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

  void dispatch(future::Runnable runnable, std::optional<executor::SpawnTag>) override {
    std::lock_guard guard(lock_);
    if (!closed_) background_.push_back(std::move(runnable));
    // else dropped on return, outside the lock
  }

  void dispatch_on_main_thread(future::Runnable runnable) override {
    std::lock_guard guard(lock_);
    if (!closed_) main_.push_back(std::move(runnable));
  }

  void dispatch_after(std::chrono::nanoseconds delay, future::Runnable runnable) override {
    std::lock_guard guard(lock_);
    if (closed_) return;
    const executor::Instant deadline = executor::deadline_after(now_, delay);
    // Work that is already due skips the heap, so it can run without a clock step.
    if (deadline <= now_) {
      background_.push_back(std::move(runnable));
      return;
    }
    timers_.push(deadline, std::move(runnable));
  }

  executor::Instant now() const override {
    std::lock_guard guard(lock_);
    return now_;
  }

  // Stands in for the time a blocked thread would wait: runs background work
  // and moves the clock to the next timer, or to the deadline.
  bool park(future::Parker& parker, executor::Instant deadline) override {
    // The parker is checked before each job, so parking ends as soon as it is notified. Main jobs
    // are left out, since a blocked main thread could not run them. The step's result can be
    // ignored: it either readies a job or brings the clock to the deadline, and the next pass sees
    // which.
    for (;;) {
      if (parker.try_park()) return true;
      if (run_next(/*include_main=*/false)) continue;
      if (now() >= deadline) return false;
      step_clock_towards(deadline);
    }
  }

  bool run_next(bool include_main) {
    std::optional<future::Runnable> next;
    {
      std::lock_guard guard(lock_);
      const bool main_ready = include_main && !main_.empty();
      // The whole main queue counts as one choice, so main jobs keep their order. With a main job
      // and two background jobs there are 3 choices: pick 0 is the main job and pick 2 is
      // background_[1].
      const std::size_t choices = background_.size() + (main_ready ? 1 : 0);
      if (choices == 0) return false;
      std::size_t pick = 0;
      if (rng_) pick = std::uniform_int_distribution<std::size_t>(0, choices - 1)(*rng_);
      if (main_ready && pick == 0) {
        next.emplace(std::move(main_.front()));
        main_.pop_front();
      } else {
        const auto index = static_cast<std::ptrdiff_t>(pick - (main_ready ? 1 : 0));
        next.emplace(std::move(background_[static_cast<std::size_t>(index)]));
        background_.erase(background_.begin() + index);
      }
    }
    // Run after the lock is released, because a job may dispatch more work and the mutex is not
    // recursive.
    std::move(*next).run();
    return true;
  }

  // Moves the clock to the next timer deadline not after `target` and makes the
  // timers due then ready; false when there is none.
  bool step_clock_towards(executor::Instant target) {
    std::lock_guard guard(lock_);
    // With the clock at 0, timers at 3 and 10 and a target of 5, the first call moves to 3 and
    // returns true; the second moves to 5 and returns false. Taking the maximum keeps the clock
    // from going back.
    if (timers_.empty() || timers_.next_deadline() > target) {
      now_ = std::max(now_, target);
      return false;
    }
    now_ = std::max(now_, timers_.next_deadline());
    while (auto due = timers_.pop_due(now_)) background_.push_back(std::move(*due));
    return true;
  }

  std::size_t pending_timers() const {
    std::lock_guard guard(lock_);
    return timers_.size();
  }

  void shut_down() {
    // Declared outside the guarded block so the jobs are destroyed after unlocking; their
    // destructors may dispatch again and need the lock.
    std::deque<future::Runnable> main;
    std::deque<future::Runnable> background;
    std::vector<future::Runnable> timers;
    {
      std::lock_guard guard(lock_);
      closed_ = true;
      main.swap(main_);
      background.swap(background_);
      timers = timers_.take_all();
    }
    // Dropping a job may cancel others; their runnables are dropped at once.
  }

 private:
  const std::thread::id main_thread_ = std::this_thread::get_id();
  mutable std::mutex lock_;
  std::deque<future::Runnable> main_;
  std::deque<future::Runnable> background_;
  platform::TimerHeap timers_;
  executor::Instant now_ = std::chrono::steady_clock::now();
  std::optional<std::mt19937_64> rng_;
  bool closed_ = false;
};

TestDispatcher::TestDispatcher(Options options) : core_(std::make_shared<Core>(options)) {}

// Others may still hold the shared core, so it is closed explicitly; jobs they dispatch later are
// dropped.
TestDispatcher::~TestDispatcher() { core_->shut_down(); }

std::shared_ptr<executor::PlatformDispatcher> TestDispatcher::dispatcher() const { return core_; }

executor::Instant TestDispatcher::now() const { return core_->now(); }

bool TestDispatcher::tick() { return core_->run_next(/*include_main=*/true); }

void TestDispatcher::run_until_parked() {
  while (tick()) {
  }
}

// Drains ready jobs after each timer step, so timers armed along the way count too. Advancing by
// 10 with a job that re-arms itself every 4 runs it at 4 and at 8.
void TestDispatcher::advance_clock(std::chrono::nanoseconds duration) {
  run_until_parked();  // arms the timers of jobs that were ready
  // Read after draining, since a job that parks can itself move the clock.
  const executor::Instant target = now() + duration;
  while (core_->step_clock_towards(target)) run_until_parked();
}

std::size_t TestDispatcher::pending_timers() const { return core_->pending_timers(); }

}  // namespace zuda::testing
