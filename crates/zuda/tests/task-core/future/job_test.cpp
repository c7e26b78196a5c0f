/*
 * Covers how a job is run again after a wake-up, how a coroutine that could never be woken is
 * stopped, and how the test dispatcher orders background jobs. The first part uses an awaiter that
 * wakes its own job in the middle of a poll; the last compares the order in which small jobs note
 * their labels.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "zuda/executor/background_executor.h"
#include "zuda/executor/foreground_executor.h"
#include "zuda/future/task.h"
#include "zuda/testing/test_dispatcher.h"

namespace zuda::future {
namespace {

using testing::TestDispatcher;

// Wakes its job while the job is still running and reports pending, the way
// work finishing on another thread at that moment would; ready at the next poll.
class WakesDuringThePoll final : public ParkingAwaiter {
 public:
  explicit WakesDuringThePoll(int* polls) : polls_(polls) {}
  bool poll(const Waker& waker) override {
    // The first poll makes the count 1, wakes and stays pending; the second makes it 2 and is
    // ready, so wait_once returns 2.
    if (++*polls_ > 1) return true;
    // The wake arrives before the job has gone idle. If the job dropped it, nothing else would
    // wake it and the task would stay pending.
    waker.wake();
    return false;
  }
  void await_resume() const {}

 private:
  int* polls_;
};

Future<int> wait_once(int* polls) {
  co_await WakesDuringThePoll(polls);
  co_return *polls;
}

TEST(Job, AWakeUpDuringARunRunsTheJobAgain) {
  TestDispatcher dispatcher;
  int polls = 0;
  auto task = dispatcher.foreground_executor().spawn(wait_once(&polls));
  dispatcher.run_until_parked();
  EXPECT_EQ(task.poll(Waker::noop()), 2);
}

// suspend_always takes no waker, so nothing could ever resume this job; the run must stop with a
// message instead of hanging silently.
Future<void> suspend_without_a_waker() { co_await std::suspend_always{}; }

TEST(Job, SuspendingOnAnAwaitableThatCannotWakeTheTaskStops) {
  TestDispatcher dispatcher;
  auto task = dispatcher.foreground_executor().spawn(suspend_without_a_waker());
  EXPECT_DEATH(dispatcher.run_until_parked(), "a coroutine suspended on an awaitable that cannot wake its task");
}

Future<void> note(std::vector<int>* order, int label) {
  order->push_back(label);
  co_return;
}

// Runs 16 detached jobs to the end and returns their labels in the order they ran; no seed means
// spawn order.
std::vector<int> background_order(std::optional<std::uint64_t> seed) {
  TestDispatcher dispatcher({.seed = seed});
  std::vector<int> order;
  for (int i = 0; i < 16; ++i) dispatcher.background_executor().spawn(note(&order, i)).detach();
  dispatcher.run_until_parked();
  return order;
}

TEST(TestDispatcher, ASeedShufflesBackgroundJobsTheSameWayEachTime) {
  std::vector<int> in_order(16);
  std::iota(in_order.begin(), in_order.end(), 0);
  EXPECT_EQ(background_order(std::nullopt), in_order);
  EXPECT_EQ(background_order(3), background_order(3));
  bool shuffled = false;
  // One seed could happen to give the unshuffled order, so up to eight are tried and a single
  // different order is enough.
  for (std::uint64_t seed = 0; seed < 8 && !shuffled; ++seed) shuffled = background_order(seed) != in_order;
  EXPECT_TRUE(shuffled);
}

}  // namespace
}  // namespace zuda::future
