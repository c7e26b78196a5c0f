/*
 * Checks that block_with_timeout gives back either the output of a future or, at the deadline, the
 * unfinished future itself. Time comes from the TestDispatcher, whose clock moves while the call
 * blocks, so no test waits for real. The two coroutines below increase a counter when their body
 * starts, which shows whether a future was begun or restarted.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

Future<int> after_timer(BackgroundExecutor background, std::chrono::nanoseconds delay, int* polls) {
  // Runs once, when the body is first entered; resuming after the timer does not pass here again.
  ++*polls;
  co_await background.timer(delay);
  co_return 5;
}

Future<int> after_background_job(BackgroundExecutor background, int* polls) {
  ++*polls;
  co_return co_await background.spawn([]() -> Future<int> { co_return 9; }());
}

TEST(BlockWithTimeout, ZeroTimeoutReturnsTheFutureUnpolled) {
  TestDispatcher dispatcher;
  const auto background = dispatcher.background_executor();
  int polls = 0;
  auto result = background.block_with_timeout(0ns, after_timer(background, 1ms, &polls));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(polls, 0);
}

TEST(BlockWithTimeout, ReturnsTheOutputOfAFutureThatCompletesInTime) {
  TestDispatcher dispatcher;
  const auto background = dispatcher.background_executor();
  const auto start = dispatcher.now();
  int polls = 0;
  EXPECT_EQ(background.block_with_timeout(5s, after_timer(background, 1s, &polls)), 5);
  // The clock stops at the timer's second and does not run on to the 5 s limit.
  EXPECT_EQ(dispatcher.now() - start, 1s);
}

TEST(BlockWithTimeout, AWakeUpRepollsBeforeTheDeadline) {
  TestDispatcher dispatcher;
  const auto background = dispatcher.background_executor();
  const auto start = dispatcher.now();
  int polls = 0;
  EXPECT_EQ(background.block_with_timeout(5s, after_background_job(background, &polls)), 9);
  // No timer is involved, so finishing the background job must be enough to wake the blocked call,
  // with the clock unmoved.
  EXPECT_EQ(dispatcher.now(), start);
}

TEST(BlockWithTimeout, ReturnsAtTheDeadlineAndTheFutureCanStillBeAwaited) {
  TestDispatcher dispatcher;
  const auto background = dispatcher.background_executor();
  const auto start = dispatcher.now();
  int polls = 0;
  auto result = background.block_with_timeout(1s, after_timer(background, 1h, &polls));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(dispatcher.now() - start, 1s);

  // The error holds the suspended future, and moving it out lets it run on as a task.
  auto task = dispatcher.foreground_executor().spawn(std::move(result).error());
  // The timer has been running since the first poll, so of its hour only 59 min 59 s are left.
  dispatcher.advance_clock(1h);
  EXPECT_EQ(task.poll(future::Waker::noop()), 5);
  EXPECT_EQ(polls, 1);  // resumed where it stopped, not restarted
}

TEST(BlockWithTimeout, VoidFutures) {
  TestDispatcher dispatcher;
  const auto background = dispatcher.background_executor();
  bool ran = false;
  // The flag is a parameter because a coroutine copies its parameters into its frame, while
  // captures stay in the lambda object.
  const auto result = background.block_with_timeout(1s, [](bool* ran) -> Future<void> {
    *ran = true;
    co_return;
  }(&ran));
  EXPECT_TRUE(result.has_value());
  EXPECT_TRUE(ran);
}

TEST(BlockWithTimeout, ADeadlineBeyondTheClockStops) {
  TestDispatcher dispatcher;
  const auto background = dispatcher.background_executor();
  int polls = 0;
  // Adding the largest duration to the current instant overflows and ends the process, so gtest
  // runs the call in a child process and matches its error output.
  EXPECT_DEATH((void)background.block_with_timeout(std::chrono::nanoseconds::max(), after_timer(background, 1s, &polls)),
               "overflow when adding duration to instant");
}

}  // namespace
}  // namespace zuda::executor
