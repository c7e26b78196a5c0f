/*
 * Tests calls handed to the runtime's blocking threads: where they run, how many run at once, and
 * what abort and shutdown do to them. Latches fix the order of events between the test thread, the
 * workers and the blocking threads, so no test relies on sleeping. Results come back through join
 * handles, which the test thread waits for on its own Loop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support.h"
#include "xruntime/runtime.h"

namespace xruntime::tests {
namespace {

// Waits for the latch to open; false when that takes longer than a hang.
bool wait_bounded(std::latch& latch) {
  const auto give_up = std::chrono::steady_clock::now() + kHang;
  // try_wait may fail spuriously even on an open latch, so a single failure proves nothing and the
  // loop asks again.
  while (!latch.try_wait()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(SpawnBlocking, RunsTheCallOnABlockingThreadThatAnyExecutorCanJoin) {
  Loop loop;
  Runtime runtime(1);
  EXPECT_EQ(loop.wait(join(runtime.handle().spawn_blocking([] { return thread_name(); }))), "runtime-blocker");

  int runs = 0;
  auto joined = runtime.handle().spawn_blocking([&runs] { ++runs; });
  EXPECT_TRUE(loop.wait(join(std::move(joined))).has_value());
  EXPECT_EQ(runs, 1);
}

// Must run as a runtime task: elsewhere try_current() is empty and must not be dereferenced.
Future<xstd::Result<std::string>> block_from_a_task() {
  auto blocking = Handle::try_current()->spawn_blocking([] { return thread_name(); });
  co_return co_await std::move(blocking);
}

TEST(SpawnBlocking, ARuntimeTaskAwaitsItWithoutHoldingAWorker) {
  Loop loop;
  Runtime runtime(1);
  const auto from_task = loop.wait(join(runtime.spawn(block_from_a_task())));
  ASSERT_TRUE(from_task.has_value() && from_task->has_value());
  EXPECT_EQ(**from_task, "runtime-blocker");

  // A blocking call that waits for the only worker: it finishes only because
  // the worker is free while the call blocks.
  std::latch worker_ran(1);
  auto blocked = runtime.handle().spawn_blocking([&] {
    worker_ran.wait();
    return thread_name();
  });
  // The latch is passed as a parameter because parameters are copied into the coroutine frame. A
  // capture would live in the temporary lambda, which is gone once this statement ends.
  auto on_worker = runtime.spawn([](std::latch* ran) -> Future<std::string> {
    ran->count_down();
    co_return thread_name();
  }(&worker_ran));
  EXPECT_EQ(loop.wait(join(std::move(on_worker))), "runtime-worker");
  EXPECT_EQ(loop.wait(join(std::move(blocked))), "runtime-blocker");
}

TEST(SpawnBlocking, UpToTheThreadCountRunAtOnceAndTheRestWait) {
  Loop loop;
  Runtime runtime(1);
  // Each call counts down once and then stays, so the latch opens only if kBlockingThreads calls
  // are running together.
  std::latch everyone(kBlockingThreads);
  std::latch release(1);
  std::atomic<int> late_runs = 0;
  std::vector<JoinHandle<bool>> meeting;
  for (std::size_t i = 0; i < kBlockingThreads; ++i) {
    meeting.push_back(runtime.handle().spawn_blocking([&] {
      everyone.count_down();
      const bool met = wait_bounded(everyone);
      release.wait();
      return met;
    }));
  }
  // Every thread is taken: this one waits its turn, and is aborted before it has one.
  auto late = runtime.handle().spawn_blocking([&] { ++late_runs; });
  const bool all_met = wait_bounded(everyone);
  // The abort comes while release is still closed, so the late call has had no free thread to
  // start on.
  late.abort_handle().abort();
  // Opened before the assertion: a failed ASSERT returns at once, and calls still waiting on
  // release would then hold up the runtime's shutdown.
  release.count_down();
  ASSERT_TRUE(all_met);

  for (auto& joined : meeting) EXPECT_EQ(loop.wait(join(std::move(joined))), true);
  const auto late_result = loop.wait(join(std::move(late)));
  ASSERT_FALSE(late_result.has_value());
  EXPECT_EQ(late_result.error().message(), kTaskCancelled);
  EXPECT_EQ(late_runs, 0);
}

TEST(SpawnBlocking, ShutdownWaitsForACallUnderWayAndRefusesNewOnes) {
  Loop loop;
  // Held in an optional so that another thread can destroy it while the handle stays usable here.
  std::optional<Runtime> runtime(std::in_place, 1);
  const Handle handle = runtime->handle();
  std::latch started(1);
  std::latch release(1);
  std::atomic<bool> finished = false;
  auto under_way = handle.spawn_blocking([&] {
    started.count_down();
    release.wait();
    finished = true;
  });
  // Without this wait, shutdown could begin before the call has started and the call might never
  // run.
  started.wait();

  std::thread shutting_down([&] { runtime.reset(); });
  // Shutdown may or may not have begun by now. Either way, finished must be true once reset() has
  // returned.
  release.count_down();
  shutting_down.join();
  EXPECT_TRUE(finished) << "shutdown returned while a blocking call was still running";
  (void)loop.wait(join(std::move(under_way)));

  int runs = 0;
  const auto refused = loop.wait(join(handle.spawn_blocking([&runs] { return ++runs; })));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), kTaskCancelled);
  EXPECT_EQ(runs, 0);
}

TEST(SpawnBlocking, ShuttingDownFromABlockingThreadStops) {
  const auto shut_down_from_a_blocking_thread = [] {
    Loop loop;
    std::optional<Runtime> runtime(std::in_place, 1);
    (void)loop.wait(join(runtime->handle().spawn_blocking([&runtime] { runtime.reset(); })));
  };
  EXPECT_DEATH(shut_down_from_a_blocking_thread(), "the async runtime was shut down by one of its own blocking threads");
}

}  // namespace
}  // namespace xruntime::tests
