/*
 * Tests the runtime itself: worker count, parallel running, joining from different executors,
 * aborting, shutdown and the current-runtime lookup. Tasks are held at a known point by a channel
 * the test controls, then released, aborted or cancelled. A FrameProbe passed into a coroutine
 * reports the name of the thread on which its frame is destroyed. Tests that drive the main loop
 * need a coroutine that stops it, or run() would not return.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <initializer_list>
#include <latch>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "support.h"
#include "xruntime/channel.h"
#include "xruntime/runtime.h"

namespace xruntime::tests {
namespace {

using zuda::future::Task;

// The counter rises only if the body really starts, which lets a test tell a cancelled spawn from
// one that ran.
Future<std::string> name_of_worker(int* runs) {
  ++*runs;
  co_return thread_name();
}

cpu_set_t mask_of(std::initializer_list<int> cores) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  for (const int core : cores) CPU_SET(core, &mask);
  return mask;
}

// The number of allowed cores counts, not their ids: cores 0, 8 and 16 give 3 workers. An empty
// mask or a single core is raised to 2, and 7 or 64 cores are cut to 5.
TEST(Runtime, TheApplicationHasAWorkerPerAllowedCoreFromTwoToFive) {
  cpu_set_t sixty_four = mask_of({});
  for (int core = 0; core < 64; ++core) CPU_SET(core, &sixty_four);
  const std::pair<cpu_set_t, std::size_t> table[] = {
      {mask_of({}), 2},           {mask_of({3}), 2},    {mask_of({0, 1}), 2}, {mask_of({0, 8, 16}), 3},
      {mask_of({0, 1, 2, 3, 4}), 5}, {mask_of({0, 1, 2, 3, 4, 5, 6}), 5}, {sixty_four, 5},
  };
  for (const auto& [mask, threads] : table) {
    EXPECT_EQ(application_worker_threads(mask), threads) << CPU_COUNT(&mask) << " cores";
  }
}

TEST(Runtime, RunsATaskOnAWorkerAndATestThreadCanJoinIt) {
  Loop loop;
  Runtime runtime(2);
  int runs = 0;
  EXPECT_EQ(loop.wait(join(runtime.spawn(name_of_worker(&runs)))), "runtime-worker");
  EXPECT_EQ(runs, 1);
}

Future<bool> meet(std::latch* everyone, std::mutex* lock, std::set<std::thread::id>* threads) {
  {
    // The lock is released before the wait below. Held any longer, it would keep the other tasks
    // from reaching the latch.
    std::lock_guard guard(*lock);
    threads->insert(std::this_thread::get_id());
  }
  everyone->count_down();
  // Blocks its worker on purpose: every task can only get here when all run at once.
  const auto give_up = std::chrono::steady_clock::now() + kHang;
  // Gives up after kHang, so a runtime that runs too few tasks at once fails the test instead of
  // blocking it for good.
  while (!everyone->try_wait()) {
    if (std::chrono::steady_clock::now() > give_up) co_return false;
    std::this_thread::yield();
  }
  co_return true;
}

TEST(Runtime, ItsWorkersRunTasksAtTheSameTime) {
  Loop loop;
  constexpr int kWorkers = 4;
  Runtime runtime(kWorkers);
  std::latch everyone(kWorkers);
  std::mutex lock;
  std::set<std::thread::id> threads;
  std::vector<JoinHandle<bool>> tasks;
  for (int i = 0; i < kWorkers; ++i) tasks.push_back(runtime.spawn(meet(&everyone, &lock, &threads)));
  for (auto& task : tasks) EXPECT_EQ(loop.wait(join(std::move(task))), true);
  // No task can leave its thread before all four have arrived, so four tasks must have recorded
  // four different thread ids.
  EXPECT_EQ(threads.size(), static_cast<std::size_t>(kWorkers));
}

Future<int> answer_when_told(Channel<int>::Receiver told) {
  // Returns -1 if the channel closes without a value, which keeps a lost message apart from the
  // answers the tests send.
  co_return (co_await told.recv()).value_or(-1);
}

Future<std::pair<int, bool>> join_on_main(JoinHandle<int> joined, zuda::platform::LinuxDispatcher* loop) {
  auto value = co_await std::move(joined);
  const bool on_main = loop->dispatcher()->is_main_thread();
  loop->stop();
  co_return std::pair{value.value_or(-1), on_main};
}

// Adds one so the result shows that it passed through this task: 41 becomes 42, while a cancelled
// inner task would give 0.
Future<int> join_on_runtime(JoinHandle<int> joined) { co_return (co_await std::move(joined)).value_or(-1) + 1; }

TEST(JoinHandle, AnyExecutorCanAwaitIt) {
  Loop loop;
  Runtime runtime(2);

  {  // another runtime task
    auto [tell, told] = Channel<int>::open();
    // The inner task is spawned first and its handle moved into the outer one, so one runtime task
    // waits for another.
    auto joined = runtime.spawn(join_on_runtime(runtime.spawn(answer_when_told(std::move(told)))));
    tell.send(41);
    EXPECT_EQ(loop.wait(join(std::move(joined))), 42);
  }
  {  // a background job
    auto [tell, told] = Channel<int>::open();
    auto task = loop.background.spawn(join(runtime.spawn(answer_when_told(std::move(told)))));
    tell.send(7);
    EXPECT_EQ(loop.wait(await_task(std::move(task))), 7);
  }
  {  // a main-thread job, which carries on on the main thread
    auto [tell, told] = Channel<int>::open();
    auto task = loop.foreground.spawn(join_on_main(runtime.spawn(answer_when_told(std::move(told))), &loop.loop));
    tell.send(9);
    // Runs the main loop on this thread until join_on_main stops it, after which the poll finds
    // the task finished.
    loop.loop.run();
    EXPECT_EQ(task.poll(zuda::future::Waker::noop()), std::pair(9, true));
  }
}

// Reports through a oneshot because the test drops the join handle and has no other way to see the
// task end.
Future<void> finish_when_told(Channel<int>::Receiver told, Oneshot<int>::Sender done) {
  const int value = (co_await told.recv()).value_or(-1);
  std::move(done).send(value);
}

TEST(JoinHandle, DroppingItLetsTheTaskRunToItsEnd) {
  Loop loop;
  Runtime runtime(1);
  auto [tell, told] = Channel<int>::open();
  auto [done, finished] = Oneshot<int>::open();
  { auto dropped = runtime.spawn(finish_when_told(std::move(told), std::move(done))); }
  tell.send(5);
  EXPECT_EQ(loop.wait(receive<int>(std::move(finished))), 5);
}

// The probe is never used in the body. As a parameter it lives in the coroutine frame, and is
// destroyed with it.
Future<int> count_steps(Channel<int>::Receiver steps, [[maybe_unused]] FrameProbe probe, std::atomic<int>* counted) {
  while (const auto step = co_await steps.recv()) ++*counted;
  co_return counted->load();
}

TEST(AbortHandle, AnAbortedTaskStopsAtItsSuspensionPointAndItsFrameGoesOnAWorker) {
  Loop loop;
  Runtime runtime(2);
  auto [step, steps] = Channel<int>::open();
  auto [probe, frame_dropped_on] = FrameProbe::open();
  std::atomic<int> counted = 0;
  auto joined = runtime.spawn(count_steps(std::move(steps), std::move(probe), &counted));
  step.send(1);

  // Aborts from a thread outside the runtime, yet the frame must still be destroyed on a worker.
  // The step sender stays open, so the task cannot end by itself.
  std::thread([abort = joined.abort_handle()] { abort.abort(); }).join();
  EXPECT_EQ(loop.wait(receive<std::string>(std::move(frame_dropped_on))), "runtime-worker");
  const auto result = loop.wait(join(std::move(joined)));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), kTaskCancelled);
  EXPECT_FALSE(step.send(2));  // its receiver went with the frame
  // The abort may arrive before or after the first step is taken, so both 0 and 1 are right.
  EXPECT_LE(counted.load(), 1);
}

TEST(AbortHandle, AbortingAFinishedTaskDoesNothing) {
  Loop loop;
  Runtime runtime(1);
  auto [step, steps] = Channel<int>::open();
  auto [probe, frame_dropped_on] = FrameProbe::open();
  std::atomic<int> counted = 0;
  auto joined = runtime.spawn(count_steps(std::move(steps), std::move(probe), &counted));
  step.send(1);
  { auto closing = std::move(step); }
  EXPECT_EQ(loop.wait(receive<std::string>(std::move(frame_dropped_on))), "runtime-worker");  // it finished
  // The frame is already gone, so the abort must leave the stored result alone: the join still
  // gives 1, the single step counted.
  joined.abort_handle().abort();
  EXPECT_EQ(loop.wait(join(std::move(joined))), 1);
}

TEST(Runtime, ZeroWorkersStopTheProgram) {
  EXPECT_DEATH(Runtime(0), "runtime should be initialized: the runtime needs at least one worker thread");
}

// ---- Shutdown ---------------------------------------------------------------

Future<int> wait_for_ever(Channel<int>::Receiver never, [[maybe_unused]] FrameProbe probe) {
  // Stays pending as long as the test keeps the sender. If that were dropped, the task would
  // finish with -1 instead of being cancelled.
  co_return (co_await never.recv()).value_or(-1);
}

Future<void> sleep_for_ever(Handle runtime, [[maybe_unused]] FrameProbe probe) { co_await runtime.sleep(24h); }

// Waits on a pipe that nobody writes to. The write end must stay open too, since closing it would
// wake the reader with a hang-up.
Future<int> read_for_ever(Handle runtime, int fd, [[maybe_unused]] FrameProbe probe) {
  auto watch = runtime.watch(fd, {.readable = true});
  if (!watch) co_return -1;
  co_await watch->ready();
  co_return 1;
}

// Returns the inner task's whole result as its own value, so a join on this task has two layers:
// its own outcome, then the inner one.
Future<xstd::Result<int>> relay(JoinHandle<int> inner, [[maybe_unused]] FrameProbe probe) {
  co_return co_await std::move(inner);
}

// The result goes into an optional so the test can tell a waiter that was never resumed from one
// that received an error.
Future<void> stop_after(Task<xstd::Result<int>>* waiting, std::optional<xstd::Result<int>>* seen,
                        zuda::platform::LinuxDispatcher* loop) {
  seen->emplace(co_await std::move(*waiting));
  loop->stop();
}

TEST(Runtime, ShuttingDownWithTasksPendingCancelsThemAndEveryWaiterSeesIt) {
  Loop loop;
  std::optional<Runtime> runtime(std::in_place, 2);
  const Handle handle = runtime->handle();
  std::vector<Oneshot<std::string>::Receiver> frames;
  // Makes a probe for each task and keeps its receiving end in frames, so that the test can later
  // check every frame, five in all.
  const auto probe = [&] {
    auto [probe, dropped_on] = FrameProbe::open();
    frames.push_back(std::move(dropped_on));
    // The explicit move is needed: return does not move a structured binding by itself.
    return std::move(probe);
  };

  auto [keep_open, never] = Channel<int>::open();
  auto [keep_open_too, never_either] = Channel<int>::open();
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);

  // Waiters of every kind: a thread blocked on a future, a background job, a
  // main-thread job, another runtime task.
  std::optional<xstd::Result<int>> seen_by_thread;
  // The task is spawned in the capture list, which is evaluated on the test thread before the new
  // thread starts. It is therefore spawned before the runtime is reset below.
  std::thread blocked_waiter([&, joined = runtime->spawn(wait_for_ever(std::move(never), probe()))]() mutable {
    seen_by_thread.emplace(loop.wait(join(std::move(joined))));
  });
  auto background_waiter = loop.background.spawn(join(runtime->spawn(sleep_for_ever(handle, probe()))));
  auto main_waiter = loop.foreground.spawn(join(runtime->spawn(read_for_ever(handle, pipe_ends[0], probe()))));
  auto relayed = runtime->spawn(relay(runtime->spawn(wait_for_ever(std::move(never_either), probe())), probe()));

  runtime.reset();

  for (auto& frame : frames) EXPECT_EQ(loop.wait(receive<std::string>(std::move(frame))), "runtime-worker");
  const auto expect_cancelled = [](const auto& result) {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), kTaskCancelled);
  };
  blocked_waiter.join();
  ASSERT_TRUE(seen_by_thread.has_value());
  expect_cancelled(*seen_by_thread);
  expect_cancelled(loop.wait(await_task(std::move(background_waiter))));
  // The relay is cancelled itself, or sees its inner task cancelled first and hands that on.
  const auto relayed_result = loop.wait(join(std::move(relayed)));
  // Folds the two layers into one: if the relay finished, take the inner result it passed on,
  // otherwise wrap the relay's own error.
  expect_cancelled(relayed_result ? *relayed_result : xstd::Result<int>(std::unexpected(relayed_result.error())));
  std::optional<xstd::Result<int>> seen_on_main;
  // A main-thread job moves on only while the loop runs, so this one awaits the waiter there and
  // then stops the loop.
  auto last = loop.foreground.spawn(stop_after(&main_waiter, &seen_on_main, &loop.loop));
  loop.loop.run();
  ASSERT_TRUE(seen_on_main.has_value());
  expect_cancelled(*seen_on_main);

  // Spawning on a runtime that has shut down never runs the future.
  int runs = 0;
  // The handle outlives its runtime. A spawn through it still gives a join handle, which reports
  // the cancellation.
  expect_cancelled(loop.wait(join(handle.spawn(name_of_worker(&runs)))));
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(keep_open.send(1));

  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

Future<void> shut_down_from_inside(std::optional<Runtime>* runtime) {
  runtime->reset();
  co_return;
}

TEST(Runtime, ShuttingDownFromOneOfItsWorkersStops) {
  // Loop and runtime are created inside the lambda, so their threads start in the death test's
  // child process; threads of the parent do not survive a fork.
  const auto shut_down_from_a_worker = [] {
    Loop loop;
    std::optional<Runtime> runtime(std::in_place, 1);
    auto joined = runtime->spawn(shut_down_from_inside(&runtime));
    loop.wait(join(std::move(joined)));
  };
  EXPECT_DEATH(shut_down_from_a_worker(), "the async runtime was shut down by one of its own worker threads");
}

Future<bool> current_is_some() { co_return Handle::try_current().has_value(); }

// Spawns through the current runtime; the child's thread name.
Future<xstd::Result<std::string>> spawn_on_current() {
  // Empty outside a runtime's worker, in which case the task reports an error instead of
  // dereferencing it.
  auto current = Handle::try_current();
  if (!current) co_return xstd::fail("no current runtime");
  int runs = 0;
  co_return co_await current->spawn(name_of_worker(&runs));
}

TEST(Handle, TheCurrentRuntimeIsTheOneWhoseWorkerAsks) {
  Loop loop;
  EXPECT_FALSE(Handle::try_current().has_value()) << "the test thread runs in no runtime";
  EXPECT_FALSE(loop.wait(current_is_some())) << "nor does a future it blocks on";
  // A runtime that has come and gone must not be mistaken for the current one: the tasks below
  // have to find the live runtime.
  std::optional<Runtime> gone(std::in_place, 1);
  gone.reset();
  Runtime runtime(1);
  EXPECT_EQ(loop.wait(join(runtime.spawn(current_is_some()))), true);
  const auto child = loop.wait(join(runtime.spawn(spawn_on_current())));
  ASSERT_TRUE(child.has_value() && child->has_value());
  EXPECT_EQ(**child, "runtime-worker");
}

}  // namespace
}  // namespace xruntime::tests
