/*
 * Aborts jobs at different points of their life: queued, idle on a timer, in the middle of a run,
 * completed, and already dropped. An abort only requests the end of a job; its frame is destroyed
 * when its executor next runs it, and the waiter then reads Cancelled through poll_outcome. An
 * output that was produced before the abort takes effect wins over it. Probes held in the
 * coroutine frames report when and on which thread the frame went away.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

#include "zuda/executor/background_executor.h"
#include "zuda/future/abort_handle.h"
#include "zuda/future/task.h"
#include "zuda/testing/test_dispatcher.h"

namespace zuda::future {
namespace {

using namespace std::chrono_literals;
using executor::BackgroundExecutor;
using testing::TestDispatcher;

// Lives in a coroutine frame and reports where it was destroyed.
struct FrameProbe {
  // Kept in the test, outside the probe, so it can still be read after the frame and its probe are
  // destroyed.
  struct Seen {
    int drops = 0;
    std::thread::id dropped_on;
  };
  explicit FrameProbe(Seen* seen) : seen(seen) {}
  // Empties the source, so the temporaries a probe passes through on its way into the frame count
  // no drop and only the final holder reports.
  FrameProbe(FrameProbe&& other) noexcept : seen(std::exchange(other.seen, nullptr)) {}
  ~FrameProbe() {
    if (seen == nullptr) return;
    ++seen->drops;
    seen->dropped_on = std::this_thread::get_id();
  }
  Seen* seen;
};

// Adds one to progress per millisecond: 1 after 1ms, and 3, which is also the output, after 3ms.
// The probe is a parameter, so it lives in the frame even if the body never starts.
Future<int> steps(BackgroundExecutor background, [[maybe_unused]] FrameProbe probe, int* progress) {
  for (int i = 0; i < 3; ++i) {
    co_await background.timer(1ms);
    ++*progress;
  }
  co_return *progress;
}

// Counts the wake-ups of a waiter.
struct CountingWake final : Wake {
  void wake() override { ++wakes; }
  int wakes = 0;
};

TEST(AbortHandle, AnIdleJobIsDestroyedOnItsExecutorAndItsWaiterSeesCancelled) {
  TestDispatcher dispatcher;
  FrameProbe::Seen seen;
  int progress = 0;
  auto task = dispatcher.background_executor().spawn(steps(dispatcher.background_executor(), FrameProbe(&seen), &progress));
  // Finishes the first step and leaves the job idle on its second timer, the state this test
  // aborts.
  dispatcher.advance_clock(1ms);
  ASSERT_EQ(progress, 1);

  auto waiter = std::make_shared<CountingWake>();
  // Registers the waiter before the abort; without this poll there would be no waker for the
  // cancellation to call.
  EXPECT_FALSE(task.poll_outcome(Waker(waiter)).has_value());
  // The join ensures that abort has returned before the drop count is read.
  std::thread([abort = task.abort_handle()] { abort.abort(); }).join();
  EXPECT_EQ(seen.drops, 0);  // not on the aborting thread

  // The executor's own run destroys the frame and wakes the waiter.
  dispatcher.run_until_parked();
  EXPECT_EQ(seen.drops, 1);
  EXPECT_EQ(seen.dropped_on, std::this_thread::get_id());  // the test dispatcher's thread runs its jobs
  EXPECT_EQ(waiter->wakes, 1);
  const auto outcome = task.poll_outcome(Waker::noop());
  ASSERT_TRUE(outcome.has_value());
  // The outer optional says the job has ended; the inner expected holds no value because it was
  // cancelled.
  EXPECT_FALSE(outcome->has_value());
  EXPECT_EQ(task.poll_outcome(Waker::noop()).value(), std::unexpected(Cancelled{}));  // asked again, same answer

  // Passes the deadline of the timer the job was waiting on; with the frame gone, progress must
  // stay at 1.
  dispatcher.advance_clock(10ms);
  EXPECT_EQ(progress, 1);
}

TEST(AbortHandle, AQueuedJobNeverRuns) {
  TestDispatcher dispatcher;
  FrameProbe::Seen seen;
  int progress = 0;
  auto task = dispatcher.background_executor().spawn(steps(dispatcher.background_executor(), FrameProbe(&seen), &progress));
  task.abort_handle().abort();
  dispatcher.advance_clock(10ms);
  EXPECT_EQ(progress, 0);
  // The body never began, yet the frame and the probe parameter in it are still destroyed, exactly
  // once.
  EXPECT_EQ(seen.drops, 1);
  EXPECT_FALSE(task.poll_outcome(Waker::noop()).value().has_value());
}

TEST(AbortHandle, ACompletedJobKeepsItsOutput) {
  TestDispatcher dispatcher;
  FrameProbe::Seen seen;
  int progress = 0;
  auto task = dispatcher.background_executor().spawn(steps(dispatcher.background_executor(), FrameProbe(&seen), &progress));
  const AbortHandle abort = task.abort_handle();
  dispatcher.advance_clock(3ms);
  abort.abort();
  // A second abort of the same job must change nothing either.
  abort.abort();
  dispatcher.run_until_parked();
  EXPECT_EQ(task.poll_outcome(Waker::noop()), Outcome<int>(3));
}

TEST(AbortHandle, AJobThatCompletesInTheRunInProgressKeepsItsOutput) {
  TestDispatcher dispatcher;
  std::optional<AbortHandle> abort;
  // The handle exists only after make_job returns, so the coroutine gets a pointer to a still
  // empty optional. It is a parameter and not a capture because the lambda object is gone before
  // the body runs.
  auto [runnable, task] = make_job(
      [](std::optional<AbortHandle>* self) -> Future<int> {
        self->value().abort();  // aborted while it runs, and it never suspends again
        co_return 5;
      }(&abort),
      [](Runnable) {});
  // Has to be filled before the run, since the body calls value() on it.
  abort = task.abort_handle();
  std::move(runnable).run();
  EXPECT_EQ(task.poll_outcome(Waker::noop()), Outcome<int>(5));
}

TEST(AbortHandle, ADroppedOrReadyTaskIsNotAffected) {
  TestDispatcher dispatcher;
  int progress = 0;
  FrameProbe::Seen seen;
  // A default handle belongs to no job; aborting one must do nothing, as checked further down.
  AbortHandle abort;
  {
    auto task = dispatcher.background_executor().spawn(steps(dispatcher.background_executor(), FrameProbe(&seen), &progress));
    abort = task.abort_handle();
  }
  dispatcher.run_until_parked();
  abort.abort();  // the job is gone
  AbortHandle().abort();
  // A ready task has its value without any job behind it, so its handle has nothing to cancel and
  // the 4 stays.
  auto ready = Task<int>::ready(4);
  ready.abort_handle().abort();
  EXPECT_EQ(ready.poll_outcome(Waker::noop()), Outcome<int>(4));
  // The frame was destroyed once, for the dropped task; the late abort adds no second drop.
  EXPECT_EQ(seen.drops, 1);
}

TEST(AbortHandle, AnAbortedTaskAwaitedAsATaskStaysPending) {
  TestDispatcher dispatcher;
  int progress = 0;
  FrameProbe::Seen seen;
  auto task = dispatcher.background_executor().spawn(steps(dispatcher.background_executor(), FrameProbe(&seen), &progress));
  task.abort_handle().abort();
  dispatcher.run_until_parked();
  // A plain poll can't express cancellation, so it reports pending even though the job is gone;
  // poll_outcome is the call that tells the two apart.
  EXPECT_EQ(task.poll(Waker::noop()), std::nullopt);
}

TEST(Task, AWaiterIsWokenWhenAnExecutorDropsTheJobUnrun) {
  auto waiter = std::make_shared<CountingWake>();
  // Declared outside the block so the task outlives the dispatcher that held its job.
  std::optional<Task<int>> task;
  {
    TestDispatcher dispatcher;
    task.emplace(dispatcher.background_executor().spawn([]() -> Future<int> { co_return 1; }()));
    // The job is still queued here, and this poll leaves the waker that the dispatcher's end has
    // to call.
    EXPECT_FALSE(task->poll_outcome(Waker(waiter)).has_value());
  }  // the dispatcher drops its queue
  EXPECT_EQ(waiter->wakes, 1);
  EXPECT_FALSE(task->poll_outcome(Waker::noop()).value().has_value());
}

}  // namespace
}  // namespace zuda::future
