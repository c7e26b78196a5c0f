/*
 * Runs background timers against the dispatcher's virtual clock and checks when they complete,
 * what a dropped one leaves behind, and in which order many of them fire. The coroutines wait on a
 * timer and then write through a raw pointer into a local of the test, so that local has to live
 * as long as the job can still run. Time moves only through advance_clock, which makes the
 * boundary checks exact to the nanosecond.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "zuda/executor/background_executor.h"
#include "zuda/executor/foreground_executor.h"
#include "zuda/future/task.h"
#include "zuda/testing/test_dispatcher.h"

namespace zuda::executor {
namespace {

using namespace std::chrono_literals;
using future::Future;
using future::Task;
using testing::TestDispatcher;

// Counts every call; runs nothing.
class CountingDispatcher final : public executor::PlatformDispatcher {
 public:
  bool is_main_thread() const override { return true; }
  void dispatch(future::Runnable, std::optional<executor::SpawnTag>) override { ++calls; }
  void dispatch_on_main_thread(future::Runnable) override { ++calls; }
  void dispatch_after(std::chrono::nanoseconds, future::Runnable) override { ++calls; }
  int calls = 0;
};

TEST(Timer, ZeroDurationIsReadyWithoutAskingTheDispatcher) {
  auto dispatcher = std::make_shared<CountingDispatcher>();
  // The negative duration stands for a deadline that has already passed; it must act like zero
  // instead of reaching dispatch_after.
  for (const std::chrono::nanoseconds duration : {0ns, std::chrono::nanoseconds(-5ms)}) {
    auto timer = BackgroundExecutor(dispatcher).timer(duration);
    EXPECT_TRUE(timer.poll(future::Waker::noop()).has_value());
  }
  EXPECT_EQ(dispatcher->calls, 0);
}

Future<void> sleep_then_set(BackgroundExecutor background, std::chrono::nanoseconds duration, bool* done) {
  co_await background.timer(duration);
  *done = true;
}

TEST(Timer, CompletesAtItsDurationOnTheVirtualClock) {
  TestDispatcher dispatcher;
  bool done = false;
  auto task = dispatcher.foreground_executor().spawn(sleep_then_set(dispatcher.background_executor(), 250ms, &done));
  // One nanosecond short of the deadline, so a timer that rounds its duration down would fail
  // here.
  dispatcher.advance_clock(250ms - 1ns);
  EXPECT_FALSE(done);
  dispatcher.advance_clock(1ns);
  EXPECT_TRUE(done);
}

TEST(Timer, DroppedTimerNeverWakesAndIsReleasedWhenItFires) {
  TestDispatcher dispatcher;
  const auto background = dispatcher.background_executor();
  bool done = false;
  {
    auto task = dispatcher.foreground_executor().spawn(sleep_then_set(background, 1s, &done));
    // Spawning only queues the coroutine; this run takes it to its co_await, which registers the
    // timer counted below.
    dispatcher.run_until_parked();
    EXPECT_EQ(dispatcher.pending_timers(), 1u);
  }
  dispatcher.advance_clock(1s);
  EXPECT_FALSE(done);
  EXPECT_EQ(dispatcher.pending_timers(), 0u);
}

Future<void> fire(BackgroundExecutor background, std::chrono::nanoseconds at, std::vector<std::int64_t>* fired) {
  co_await background.timer(at);
  fired->push_back(at.count());
}

TEST(Timer, TenThousandTimersFireInDeadlineOrder) {
  // The first round has no seed and the second schedules with seed 7; deadline order has to hold
  // in both.
  for (const std::optional<std::uint64_t> seed : {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{7}}) {
    TestDispatcher dispatcher({.seed = seed});
    const auto background = dispatcher.background_executor();
    std::vector<std::int64_t> deadlines(10'000);
    std::iota(deadlines.begin(), deadlines.end(), 1);
    // Registers the deadlines 1 to 10,000 out of order, with a fixed generator so each run sees
    // the same sequence.
    std::shuffle(deadlines.begin(), deadlines.end(), std::mt19937_64(42));
    std::vector<std::int64_t> fired;
    for (const auto deadline : deadlines) {
      dispatcher.foreground_executor().spawn(fire(background, std::chrono::microseconds(deadline), &fired)).detach();
    }
    // The largest deadline is 10,000 microseconds, exactly 10ms, so this single step makes all the
    // timers due.
    dispatcher.advance_clock(10ms);
    // Checked first because an empty or partial list could also be sorted.
    ASSERT_EQ(fired.size(), deadlines.size());
    EXPECT_TRUE(std::ranges::is_sorted(fired));
  }
}

}  // namespace
}  // namespace zuda::executor
