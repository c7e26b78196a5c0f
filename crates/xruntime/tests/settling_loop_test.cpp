/*
 * Tests when the settling loop calls the program idle, what it counts as work under way, and how
 * its clock moves. Runtime coroutines hand results to main-thread tasks, which write to locals of
 * the test through raw pointers or references. Each test queues its work inside f.update, then
 * drives the loop, and only then reads those locals, so the loop must have settled before a check
 * means anything.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <utility>

#include "support.h"
#include "xruntime/channel.h"
#include "xruntime/runtime.h"
#include "xruntime/spawn_runtime.h"
#include "xruntime/testing/settling_app.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/future/task.h"

namespace xruntime::tests {
namespace {

using testing::SettlingApp;
using zuda::App;
using zuda::WeakApp;
using zuda::future::Task;

Future<int> blocking_sum(Handle runtime, int a, int b) {
  auto sum = co_await runtime.spawn_blocking([a, b] { return a + b; });
  co_return sum ? *sum : -1;
}

// A failed or cancelled sum adds -1000, so a lost result cannot hide among the small positive
// values the tests add up.
Future<void> add_on_main(Task<xstd::Result<int>> sum, int* total) {
  auto value = co_await std::move(sum);
  *total += value ? *value : -1000;
}

Future<void> flag(std::atomic<bool>* done) {
  done->store(true);
  co_return;
}

// Each round hands work to the runtime that comes back to the main thread,
// and work that does not; idle means both have run to their end. Many
// rounds, as a task's end and the waking of its waiter are close together.
TEST(SettlingLoop, IdleWaitsForTheRuntimesWorkAndForWhatItWakesOnTheMainThread) {
  SettlingApp f;
  constexpr int kRounds = 200;
  constexpr int kTasks = 8;
  int total = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Lives for one round only while the detached task writes through its address, so that task
    // has to end before the round does.
    std::atomic<bool> detached_done{false};
    f.update([&](App& app) {
      const Handle runtime = app.global<Runtime>().handle();
      for (int i = 0; i < kTasks; ++i) {
        auto sum = spawn_runtime(app, blocking_sum(runtime, 1, 0));
        app.spawn([sum = std::move(sum), &total](WeakApp) mutable { return add_on_main(std::move(sum), &total); })
            .detach();
      }
      // No task on the main thread awaits this one: idle has to take account of the runtime's own
      // work to wait for it.
      spawn_runtime(app, flag(&detached_done)).detach();
    });
    ASSERT_TRUE(f.loop.run_until_idle());
    // Each sum is 1 + 0 = 1, so total is 8 after the first round and 1600 after the last.
    ASSERT_EQ(total, (round + 1) * kTasks) << "round " << round;
    ASSERT_TRUE(detached_done.load()) << "round " << round;
  }
}

Future<void> after(zuda::executor::BackgroundExecutor background, std::chrono::milliseconds delay, bool* fired) {
  co_await background.timer(delay);
  *fired = true;
}

TEST(SettlingLoop, TimersFireOnlyAsTheTestMovesTheClockWhichMovesTheRuntimesToo) {
  SettlingApp f;
  bool fired = false;
  f.update([&](App& app) {
    app.spawn([&, background = app.background_executor()](WeakApp) { return after(background, 500ms, &fired); })
        .detach();
  });
  ASSERT_TRUE(f.loop.run_until_idle());
  EXPECT_FALSE(fired) << "a timer is no work under way: idle comes before it";
  // The first step leaves the 500ms timer 1ms short; the second reaches the deadline exactly,
  // which is enough.
  ASSERT_TRUE(f.loop.advance_clock(499ms));
  EXPECT_FALSE(fired);
  ASSERT_TRUE(f.loop.advance_clock(1ms));
  EXPECT_TRUE(fired);
  EXPECT_EQ(f.clock->ahead(), 500ms);
}

TEST(SettlingLoop, RunUntilLetsTimePassWhileTheProgramIsIdle) {
  SettlingApp f;
  bool fired = false;
  const auto start = f.loop.now();
  f.update([&](App& app) {
    app.spawn([&, background = app.background_executor()](WeakApp) { return after(background, 5min, &fired); })
        .detach();
  });
  ASSERT_TRUE(f.loop.run_until([&] { return fired; }, kHang));
  // Exact equality holds only if the clock jumps to the deadline and real time adds nothing to it.
  EXPECT_EQ(f.loop.now() - start, 5min);
}

Future<int> drain(Channel<int>::Receiver receiver) {
  int received = 0;
  while (const auto value = co_await receiver.recv()) ++received;
  co_return received;
}

// Owns the only sender, which goes with this frame; that closes the channel and lets drain end.
Future<int> send_one(Channel<int>::Sender sender) {
  co_return sender.send(1) ? 1 : -1000;
}

// A service the program keeps for its whole life, waiting for work, is
// started uncounted; the work handed to it later is counted by whoever
// hands it over and awaits the answer.
TEST(SettlingLoop, AServiceStartedUncountedWaitsForWorkWhileTheProgramIsIdle) {
  SettlingApp f;
  auto [sender, receiver] = Channel<int>::open();
  const Handle runtime = f.update([](App& app) { return app.global<Runtime>().handle(); });
  // The service holds the receiver and suspends in recv. Counted, it would keep the program from
  // going idle, as it cannot end while the test still has the sender.
  f.loop.start_uncounted([&] { [[maybe_unused]] auto service = runtime.spawn(drain(std::move(receiver))); });
  ASSERT_TRUE(f.loop.run_until_idle());

  int total = 0;
  f.update([&](App& app) {
    auto sent = spawn_runtime(app, send_one(std::move(sender)));
    app.spawn([sent = std::move(sent), &total](WeakApp) mutable { return add_on_main(std::move(sent), &total); })
        .detach();
  });
  ASSERT_TRUE(f.loop.run_until_idle());
  EXPECT_EQ(total, 1) << "a counted task handing work to the service is waited for";
}

}  // namespace
}  // namespace xruntime::tests
