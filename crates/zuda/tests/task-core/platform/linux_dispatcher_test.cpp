/*
 * Drives a LinuxDispatcher loop from the test's own thread and checks on which thread, and in what
 * order, work runs. Tests queue coroutines through a Fixture's foreground executor (the main
 * queue) or background executor (the pool), then let `run()` serve the queue until `stop()` is
 * called, or serve single turns with `run_once()`. Coroutines report through raw pointers to
 * objects in the test body, so those have to outlive the work that writes to them. The last tests
 * let the Fixture go while jobs are still unfinished and check where, or whether, their frames are
 * destroyed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <initializer_list>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "zuda/executor/background_executor.h"
#include "zuda/executor/foreground_executor.h"
#include "zuda/future/oneshot.h"
#include "zuda/future/task.h"
#include "zuda/platform/linux/linux_dispatcher.h"

namespace zuda::platform {
namespace {

using namespace std::chrono_literals;
using executor::BackgroundExecutor;
using executor::ForegroundExecutor;
using future::Future;
using future::Task;

struct Fixture {
  // Members build on each other from top to bottom: the dispatcher comes from the loop, and both
  // executors hold the dispatcher. Destruction goes the other way, so the loop goes last. The
  // thread count is fixed at four so that the tests don't depend on the machine's cores.
  LinuxDispatcher loop = LinuxDispatcher::create({.background_threads = 4}).value();
  std::shared_ptr<executor::PlatformDispatcher> dispatcher = loop.dispatcher();
  ForegroundExecutor foreground{dispatcher};
  BackgroundExecutor background{dispatcher};
};

// Filled in on two threads without atomics: round_trip awaits the background task before it
// touches the fields again, and the test reads them after `run()` has returned.
struct Trip {
  bool started_on_main = false;
  bool worked_off_main = false;
  bool continued_on_main = false;
  std::thread::id worker;
  int result = 0;
};

// Calling this on the main thread only creates the coroutine. Its body starts when the pool polls
// it, so the thread recorded here is the one that does the work.
Future<int> square_off_main(executor::PlatformDispatcher* dispatcher, Trip* trip, int value) {
  trip->worked_off_main = !dispatcher->is_main_thread();
  trip->worker = std::this_thread::get_id();
  co_return value * value;
}

Future<void> round_trip(Fixture* f, Trip* trip) {
  trip->started_on_main = f->dispatcher->is_main_thread();
  trip->result = co_await f->background.spawn(square_off_main(f->dispatcher.get(), trip, 12));
  trip->continued_on_main = f->dispatcher->is_main_thread();
  // Comes last, so `run()` can't return to the test before the trip is filled in.
  f->loop.stop();
}

cpu_set_t mask_of(std::initializer_list<int> cores) {
  // Starts out uninitialised, so it has to be zeroed before cores are added. An empty list then
  // gives a mask with no cores.
  cpu_set_t mask;
  CPU_ZERO(&mask);
  for (const int core : cores) CPU_SET(core, &mask);
  return mask;
}

// The pool follows the cores the process may run on, wherever they are in
// the machine, not the machine's count.
TEST(LinuxDispatcher, TheBackgroundPoolHasAThreadPerAllowedCoreAndAtLeastTwo) {
  cpu_set_t sixty_four = mask_of({});
  for (int core = 0; core < 64; ++core) CPU_SET(core, &sixty_four);
  // Expected is the larger of 2 and the number of cores set. No core or one core still gives 2;
  // cores 5, 9 and 63 give 3, so the highest index doesn't matter; cores 0 to 3 with 200 give 5.
  const std::pair<cpu_set_t, std::size_t> table[] = {
      {mask_of({}), 2},  {mask_of({0}), 2},          {mask_of({0, 1}), 2},
      {mask_of({5, 9, 63}), 3}, {mask_of({0, 1, 2, 3, 200}), 5}, {sixty_four, 64},
  };
  for (const auto& [mask, threads] : table) {
    EXPECT_EQ(LinuxDispatcher::background_threads_for(mask), threads) << CPU_COUNT(&mask) << " cores";
  }
}

TEST(LinuxDispatcher, AwaitsBackgroundWorkAndContinuesOnTheMainThread) {
  Fixture f;
  Trip trip;
  // The Task stays in a variable until `run()` is over, because dropping it would cancel the job.
  auto task = f.foreground.spawn(round_trip(&f, &trip));
  f.loop.run();
  EXPECT_TRUE(trip.started_on_main);
  EXPECT_TRUE(trip.worked_off_main);
  EXPECT_NE(trip.worker, std::this_thread::get_id());
  EXPECT_TRUE(trip.continued_on_main);
  EXPECT_EQ(trip.result, 144);
}

Future<void> append(std::vector<int>* order, int label) {
  order->push_back(label);
  co_return;
}

// The 64 timers are all started before the first is awaited, so their wake-ups can arrive close
// together from other threads. Label 3 is appended after the last of them, which puts it behind
// the 1 and 2 queued earlier.
Future<void> spawn_from_other_threads(Fixture* f, std::vector<int>* order) {
  // Main-thread work queued from many threads at once all runs, on the main
  // thread, and the loop keeps serving until told to stop.
  std::vector<Task<void>> wakers;
  for (int i = 0; i < 64; ++i) wakers.push_back(f->background.timer(1ms));  // fire off the main thread
  for (auto& waker : wakers) co_await waker;
  co_await append(order, 3);
  f->loop.stop();
}

TEST(LinuxDispatcher, RunsTheMainQueueInOrderAndNeverInsideSpawn) {
  Fixture f;
  std::vector<int> order;
  auto first = f.foreground.spawn(append(&order, 1));
  auto second = f.foreground.spawn(append(&order, 2));
  auto last = f.foreground.spawn(spawn_from_other_threads(&f, &order));
  // Spawning only queues, even on the main thread: no label may appear before the loop runs.
  EXPECT_TRUE(order.empty());
  f.loop.run();
  EXPECT_THAT(order, ::testing::ElementsAre(1, 2, 3));
}

Future<void> raise(std::atomic<bool>* flag) {
  // Stored before the notification, so a woken waiter sees true, and a thread that starts waiting
  // later doesn't block at all.
  flag->store(true);
  flag->notify_all();
  co_return;
}

TEST(LinuxDispatcher, StopFromAnotherThreadAndStopBeforeRun) {
  Fixture f;
  // Another thread stops the loop once the loop serves the main queue.
  std::atomic<bool> serving = false;
  std::atomic<bool> stop_called = false;
  f.foreground.spawn(raise(&serving)).detach();
  std::thread stopper([&] {
    serving.wait(false);
    // Set before the stop: once `run()` returns because of that stop, the check below has to find
    // it true.
    stop_called = true;
    f.loop.stop();
  });
  f.loop.run();
  EXPECT_TRUE(stop_called) << "run() returned before stop() was called";
  stopper.join();

  // A stop before run() makes it return at once, leaving queued jobs queued.
  std::atomic<bool> ran = false;
  f.loop.stop();
  f.foreground.spawn(raise(&ran)).detach();
  f.loop.run();
  EXPECT_FALSE(ran);
}

TEST(LinuxDispatcher, WatchedDescriptorsWakeTheLoop) {
  Fixture f;
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  // The callback needs the id that `watch()` returns only after taking the callback. It is filled
  // in before `run()`, and the callback runs from the loop, so it is set by the time it is read.
  std::optional<LinuxDispatcher::WatchId> id;
  std::vector<char> received;
  bool on_main = false;
  id = f.loop
           .watch(pipe_ends[0], {.readable = true},
                  [&](LinuxDispatcher::Readiness ready) {
                    on_main = f.dispatcher->is_main_thread();
                    char byte = 0;
                    if (ready.readable && ::read(pipe_ends[0], &byte, 1) == 1) received.push_back(byte);
                    f.loop.unwatch(*id);  // a callback may unwatch itself
                    f.loop.stop();
                  })
           .value();
  // Writing from another thread lets the byte arrive while the loop is waiting. If it comes
  // earlier it stays in the pipe, and the descriptor is readable on the first turn.
  std::thread writer([&] { EXPECT_EQ(::write(pipe_ends[1], "x", 1), 1); });
  f.loop.run();
  writer.join();
  EXPECT_THAT(received, ::testing::ElementsAre('x'));
  EXPECT_TRUE(on_main);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

// Takes the text by value so that the coroutine frame owns it. The body runs on a later turn, when
// the caller's temporary string is gone.
Future<void> note_on_main(std::vector<std::string>* seen, std::string what) {
  seen->push_back(std::move(what));
  co_return;
}

TEST(LinuxDispatcher, TheBeforeWaitHookRunsAfterEachTurnsWorkOnTheMainThread) {
  Fixture f;
  std::vector<std::string> seen;
  f.foreground.spawn(note_on_main(&seen, "job")).detach();
  // Turn one serves "job" and then this hook, which installs its successor and queues "next job".
  // Turn two serves that job and then the successor, which stops the loop. Were the successor run
  // in the same turn, "replacement" would come before "next job".
  f.loop.before_wait([&] {
    seen.push_back(f.dispatcher->is_main_thread() ? "hook on main" : "hook off main");
    // A hook may replace itself; the new one runs from the next turn on.
    f.loop.before_wait([&] {
      seen.push_back("replacement");
      f.loop.stop();
    });
    f.foreground.spawn(note_on_main(&seen, "next job")).detach();
  });
  f.loop.run();
  EXPECT_THAT(seen, ::testing::ElementsAre("job", "hook on main", "next job", "replacement"));
}

TEST(LinuxDispatcher, RunOnceServesOneTurnAndLeavesAStopForRun) {
  Fixture f;
  std::vector<std::string> seen;
  f.loop.before_wait([&] { seen.push_back("hook"); });
  // False reports that no work was served. The hook still ran, as the next check shows.
  EXPECT_FALSE(f.loop.run_once(0ms)) << "nothing to serve, no wait";
  EXPECT_THAT(seen, ::testing::ElementsAre("hook"));

  // What a job queues waits for the next turn.
  seen.clear();
  // A lambda without captures: the closure is a temporary that is gone before the job runs, while
  // parameters are copied into the coroutine frame and stay valid.
  f.foreground.spawn([](Fixture* f, std::vector<std::string>* seen) -> Future<void> {
    seen->push_back("job");
    f->foreground.spawn(note_on_main(seen, "queued by the job")).detach();
    co_return;
  }(&f, &seen)).detach();
  EXPECT_TRUE(f.loop.run_once(0ms));
  EXPECT_THAT(seen, ::testing::ElementsAre("job", "hook"));
  EXPECT_TRUE(f.loop.run_once(0ms));
  EXPECT_THAT(seen, ::testing::ElementsAre("job", "hook", "queued by the job", "hook"));

  // The wait ends when a watched descriptor becomes ready.
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  // Doubles as the exit condition of the loop below: it stays 0 until the callback reads the 'x'.
  // Turns are repeated until then, each waiting 10 seconds at most.
  char received = 0;
  const auto id = f.loop
                      .watch(pipe_ends[0], {.readable = true},
                             [&](LinuxDispatcher::Readiness) { EXPECT_EQ(::read(pipe_ends[0], &received, 1), 1); })
                      .value();
  std::thread writer([&] { EXPECT_EQ(::write(pipe_ends[1], "x", 1), 1); });
  while (received == 0) ASSERT_TRUE(f.loop.run_once(10s)) << "the write did not wake the turn";
  writer.join();
  f.loop.unwatch(id);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);

  // A stop requested serves nothing more and still ends the next run() at once.
  seen.clear();
  f.loop.stop();
  f.foreground.spawn(note_on_main(&seen, "after the stop")).detach();
  // The pending stop wins over the queued job, and this turn doesn't use it up: the `run()` that
  // follows returns without serving the job either.
  EXPECT_FALSE(f.loop.run_once(0ms));
  f.loop.run();
  EXPECT_THAT(seen, ::testing::IsEmpty());
}

TEST(LinuxDispatcher, WatchingABadDescriptorFails) {
  Fixture f;
  const auto watched = f.loop.watch(-1, {}, [](LinuxDispatcher::Readiness) {});
  ASSERT_FALSE(watched.has_value());
  // Just the start of the message is compared, which leaves the system's own wording of the error
  // open.
  EXPECT_THAT(watched.error().message(), ::testing::StartsWith("watching descriptor -1: "));
}

Future<int> after_timer(BackgroundExecutor background) {
  co_await background.timer(5ms);
  co_return 1;
}

TEST(LinuxDispatcher, TimersFireWhileTheMainThreadIsBlocked) {
  Fixture f;
  // The loop is never run here and the main thread sits in this call, so the 5 ms timer has to be
  // fired by another thread. A timeout would give an empty result, which doesn't equal 1.
  EXPECT_EQ(f.background.block_with_timeout(10s, after_timer(f.background)), 1);
}

TEST(LinuxDispatcher, BlockWithTimeoutGivesUpAfterTheTimeout) {
  Fixture f;
  const auto start = std::chrono::steady_clock::now();
  // The one-hour timer can't finish within 20 ms, so an empty result can only come from giving up.
  // The clock check then rules out giving up too early.
  auto result = f.background.block_with_timeout(20ms, [](Task<void> timer) -> Future<void> {
    co_await timer;
  }(f.background.timer(1h)));
  EXPECT_FALSE(result.has_value());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
}

// Atomic because a Guard may be destroyed on a pool thread while the main thread looks at the
// fields.
struct DropSite {
  std::atomic<int> drops = 0;
  std::atomic<bool> on_main = false;
};

// Reports the destruction of the coroutine frame that holds it, once, however often it was moved
// on the way in. A move leaves the source with a null site, and its destructor then stays silent.
// The dispatcher has to be alive when a Guard that still has its site is destroyed.
struct Guard {
  DropSite* site;
  executor::PlatformDispatcher* dispatcher;
  Guard(DropSite* s, executor::PlatformDispatcher* d) : site(s), dispatcher(d) {}
  Guard(Guard&& other) noexcept : site(std::exchange(other.site, nullptr)), dispatcher(other.dispatcher) {}
  ~Guard() {
    if (site == nullptr) return;
    // Recorded before the count goes up, so whoever sees a drop also sees the thread it happened
    // on.
    site->on_main = dispatcher->is_main_thread();
    ++site->drops;
  }
};

Future<void> hold_until_cancelled(BackgroundExecutor background, [[maybe_unused]] Guard guard) {
  co_await background.timer(1h);
}

Future<void> cancel_from_the_pool(Fixture* f, DropSite* site) {
  auto held = f->foreground.spawn(hold_until_cancelled(f->background, Guard(site, f->dispatcher.get())));
  co_await f->background.timer(1ms);  // `held` has run and waits for its timer
  // The Task moves into a coroutine that runs on the pool, so it is dropped, and the job
  // cancelled, off the main thread. The job's frame still has to be destroyed on the main thread;
  // awaiting timers in the loop below gives the main queue turns to do that.
  co_await f->background.spawn([]([[maybe_unused]] Task<void> dropped_here) -> Future<void> { co_return; }(std::move(held)));
  while (site->drops == 0) co_await f->background.timer(1ms);
  f->loop.stop();
}

TEST(LinuxDispatcher, ACancelledMainThreadJobIsDroppedOnTheMainThread) {
  Fixture f;
  DropSite site;
  auto task = f.foreground.spawn(cancel_from_the_pool(&f, &site));
  f.loop.run();
  EXPECT_EQ(site.drops, 1);
  EXPECT_TRUE(site.on_main);
}

TEST(LinuxDispatcher, ShutdownDropsQueuedJobsOnTheDestroyingThread) {
  DropSite site;
  {
    // The loop is never run, so the job is still queued when this scope ends and the Fixture's
    // destructor has to drop it. The pending one-hour timer must not hold that up.
    Fixture f;
    f.foreground.spawn(hold_until_cancelled(f.background, Guard(&site, f.dispatcher.get()))).detach();
    f.background.timer(1h).detach();
  }
  EXPECT_EQ(site.drops, 1);
  EXPECT_TRUE(site.on_main);
}

Future<void> hold_until_sent(future::OneshotReceiver<int> receiver, [[maybe_unused]] Guard guard) {
  (void)co_await std::move(receiver);
}

TEST(LinuxDispatcher, AMainThreadJobWokenFromAnotherThreadAfterShutdownIsNeitherRunNorDropped) {
  DropSite site;
  // Created outside the Fixture's scope so that the sender outlives the loop.
  auto [sender, receiver] = future::oneshot<int>();
  {
    Fixture f;
    f.foreground.spawn(hold_until_sent(std::move(receiver), Guard(&site, f.dispatcher.get()))).detach();
    // This turn takes the job out of the queue and leaves it waiting on the receiver. Still
    // queued, it would be dropped at shutdown, as in the test above.
    ASSERT_TRUE(f.loop.run_once(0ms));  // the job now waits for the channel
  }
  // The loop is gone when a background thread wakes the job: dropping it there
  // would end the process ("local task dropped by a thread that didn't spawn it").
  std::thread([sender = std::move(sender)]() mutable { std::move(sender).send(1); }).join();
  EXPECT_EQ(site.drops, 0);
}

}  // namespace
}  // namespace zuda::platform
