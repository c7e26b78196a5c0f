/*
 * Follows tasks from spawn to their end: the order they run in, awaiting other tasks and timers,
 * taking the output, dropping, detaching, and sharing one output between waiters. Spawning only
 * queues a job; run_until_parked or advance_clock then runs it on the test's thread, and poll_now
 * looks at the result without waiting. Dropping a task cancels its job, but the frame is destroyed
 * on the job's own executor. Rule violations such as a second poll after completion or use on the
 * wrong thread end the program, so they are checked with death tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "xstd/error.h"
#include "zuda/executor/background_executor.h"
#include "zuda/executor/foreground_executor.h"
#include "zuda/future/call_owned.h"
#include "zuda/future/shared_task.h"
#include "zuda/future/task.h"
#include "zuda/testing/test_dispatcher.h"

namespace zuda::future {
namespace {

using namespace std::chrono_literals;
using executor::BackgroundExecutor;
using executor::ForegroundExecutor;
using testing::TestDispatcher;

// Lives in a coroutine frame; counts its destruction and remembers whether it
// happened on the main thread. A moved-from probe counts nothing.
class Probe {
 public:
  // Lives in the test and not in the frame, so the result can be read after the probe is gone.
  struct Seen {
    int drops = 0;
    bool dropped_on_main = false;
  };
  Probe(Seen* seen, executor::PlatformDispatcher* dispatcher) : seen_(seen), dispatcher_(dispatcher) {}
  Probe(Probe&& other) noexcept : seen_(std::exchange(other.seen_, nullptr)), dispatcher_(other.dispatcher_) {}
  // Assigning over a live probe would lose the drop it still has to report, so only construction
  // by move is allowed.
  Probe& operator=(Probe&&) = delete;
  ~Probe() {
    if (seen_ == nullptr) return;
    ++seen_->drops;
    seen_->dropped_on_main = dispatcher_->is_main_thread();
  }

 private:
  Seen* seen_;
  executor::PlatformDispatcher* dispatcher_;
};

// Polls once and never blocks. The no-op waker means nobody is told of later progress, so a test
// runs the dispatcher and polls again. A returned value has been taken out of the task.
template <typename T>
std::optional<Output<T>> poll_now(Task<T>& task) {
  return task.poll(Waker::noop());
}

Future<void> record(std::vector<int>* order, int label) {
  order->push_back(label);
  co_return;
}

TEST(ForegroundExecutor, NeverPollsInsideSpawnAndRunsInSpawnOrder) {
  TestDispatcher dispatcher;
  const auto foreground = dispatcher.foreground_executor();
  std::vector<int> order;
  auto first = foreground.spawn(record(&order, 1));
  auto second = foreground.spawn(record(&order, 2));
  // Nothing has run yet even though both jobs are spawned, so code after a spawn can rely on the
  // job not having started.
  EXPECT_TRUE(order.empty());
  dispatcher.run_until_parked();
  EXPECT_THAT(order, ::testing::ElementsAre(1, 2));
}

TEST(ForegroundExecutor, MainQueueStaysInOrderUnderRandomScheduling) {
  // One seed might keep the order by luck, so twenty different schedules are tried.
  for (std::uint64_t seed = 0; seed < 20; ++seed) {
    TestDispatcher dispatcher({.seed = seed});
    const auto foreground = dispatcher.foreground_executor();
    const auto background = dispatcher.background_executor();
    std::vector<int> order;
    std::vector<Task<void>> tasks;
    for (int i = 0; i < 20; ++i) {
      tasks.push_back(foreground.spawn(record(&order, i)));
      // Background labels start at 100, which lets the filter below separate them from the main
      // queue's 0 to 19.
      tasks.push_back(background.spawn(record(&order, 100 + i)));
    }
    dispatcher.run_until_parked();
    std::vector<int> main_order;
    std::ranges::copy_if(order, std::back_inserter(main_order), [](int label) { return label < 100; });
    EXPECT_TRUE(std::ranges::is_sorted(main_order)) << "seed " << seed;
    // All 20 foreground and 20 background jobs ran; a lost job would not show in the sortedness
    // check.
    EXPECT_EQ(order.size(), 40u);
  }
}

Future<int> add_later(BackgroundExecutor background, int a, int b) {
  co_await background.timer(1ms);
  co_return a + b;
}

// Adds 7 from the inline future, 3 from the spawned job and 100 from the ready task, 110 in all.
// The spawned job waits on its timer while the inline one is pending, so both need the same single
// millisecond.
Future<int> sum_through_tasks(BackgroundExecutor background) {
  auto spawned = background.spawn(add_later(background, 1, 2));
  const int inline_result = co_await add_later(background, 3, 4);  // awaited inline, same job
  const int spawned_result = co_await spawned;                       // awaited by reference
  co_return inline_result + spawned_result + co_await Task<int>::ready(100);
}

TEST(Task, AwaitsTasksTimersAndFutures) {
  TestDispatcher dispatcher;
  auto task = dispatcher.foreground_executor().spawn(sum_through_tasks(dispatcher.background_executor()));
  // Gets both timers waiting before the clock moves; the task must still be pending.
  dispatcher.run_until_parked();
  EXPECT_EQ(poll_now(task), std::nullopt);
  dispatcher.advance_clock(1ms);
  EXPECT_EQ(poll_now(task), 110);
}

TEST(Task, ReadyValueIsTakenByTheFirstPollOnly) {
  auto task = Task<std::string>::ready("value");
  EXPECT_EQ(poll_now(task), "value");
  // The first poll moved the value out, so there is nothing left to return. The death check runs
  // in a child process and leaves this task as it is.
  EXPECT_DEATH(poll_now(task), "task polled after completion");
}

TEST(Task, SpawnedOutputIsTakenOnce) {
  TestDispatcher dispatcher;
  auto task = dispatcher.background_executor().spawn([]() -> Future<int> { co_return 7; }());
  dispatcher.run_until_parked();
  EXPECT_EQ(poll_now(task), 7);
  EXPECT_DEATH(poll_now(task), "task polled after completion");
}

TEST(Task, DetachingAReadyTaskDropsItsValueAtOnce) {
  auto value = std::make_shared<int>(1);
  std::weak_ptr<int> watch = value;
  // No dispatcher exists here, so the value can't wait for a later run and must go within the
  // call.
  Task<std::shared_ptr<int>>::ready(std::move(value)).detach();
  EXPECT_TRUE(watch.expired());
}

// Holds the probe in its frame for the whole one-second wait, so a drop count of 1 means the frame
// itself was destroyed.
Future<void> wait_with_probe(BackgroundExecutor background, [[maybe_unused]] Probe probe, bool* finished) {
  co_await background.timer(1s);
  *finished = true;
}

TEST(Task, DroppingCancelsAndDestroysTheFrameOnItsExecutor) {
  TestDispatcher dispatcher;
  Probe::Seen seen;
  bool finished = false;
  {
    auto task = dispatcher.foreground_executor().spawn(
        wait_with_probe(dispatcher.background_executor(), Probe(&seen, dispatcher.dispatcher().get()), &finished));
    dispatcher.run_until_parked();  // now idle, waiting for its timer
    // Dropped on another thread: the frame must not be destroyed there.
    std::thread([moved = std::move(task)]() mutable { Task<void> gone(std::move(moved)); }).join();
    // The other thread has finished dropping the task, yet the frame is intact: the drop only
    // asked for its destruction.
    EXPECT_EQ(seen.drops, 0);
  }
  // The main queue now destroys the frame, which the probe confirms by being on the main thread.
  dispatcher.run_until_parked();
  EXPECT_EQ(seen.drops, 1);
  EXPECT_TRUE(seen.dropped_on_main);
  // Goes past the one-second timer the job was waiting on; it must neither resume the body nor
  // destroy the frame again.
  dispatcher.advance_clock(2s);
  EXPECT_FALSE(finished);
  EXPECT_EQ(seen.drops, 1);
}

TEST(Task, DroppedBeforeItsFirstRunNeverRunsItsBody) {
  TestDispatcher dispatcher;
  std::vector<int> order;
  {
    // The task is dropped at the end of this block while its job is still queued, so the later run
    // must skip the body.
    auto dropped = dispatcher.foreground_executor().spawn(record(&order, 1));
  }
  dispatcher.run_until_parked();
  EXPECT_TRUE(order.empty());
}

TEST(Task, DetachedTaskRunsToItsEnd) {
  TestDispatcher dispatcher;
  Probe::Seen seen;
  bool finished = false;
  dispatcher.foreground_executor()
      .spawn(wait_with_probe(dispatcher.background_executor(), Probe(&seen, dispatcher.dispatcher().get()), &finished))
      .detach();
  // The task handle is long gone, but a detached job keeps its timer wait and finishes; its frame
  // is then destroyed once.
  dispatcher.advance_clock(1s);
  EXPECT_TRUE(finished);
  EXPECT_EQ(seen.drops, 1);
}

// The unreachable co_return is what makes this a coroutine, so the exception is thrown when the
// job runs and not at the call.
Future<int> throw_from_task() {
  throw std::runtime_error("boom");
  co_return 0;
}

TEST(Task, AnExceptionLeavingACoroutineStopsTheProgram) {
  TestDispatcher dispatcher;
  auto task = dispatcher.foreground_executor().spawn(throw_from_task());
  EXPECT_DEATH(dispatcher.run_until_parked(), "exception escaped a task: boom");
}

TEST(Task, ForegroundJobPolledOffItsSpawningThreadStops) {
  // Wrapped in a lambda so that the dispatcher, the spawning thread and the run all happen inside
  // the death test's child process.
  const auto spawn_on_another_thread_and_run = [] {
    TestDispatcher dispatcher;
    std::vector<int> order;
    std::optional<Task<void>> task;
    // Makes the short-lived thread the owner of the foreground job; the run below polls it from a
    // different one.
    std::thread([&] { task.emplace(dispatcher.foreground_executor().spawn(record(&order, 1))); }).join();
    dispatcher.run_until_parked();
  };
  EXPECT_DEATH(spawn_on_another_thread_and_run(),
               "local task polled by a thread that didn't spawn it. Task spawned at "
               "crates/zuda/tests/task-core/future/task_test.cpp:[0-9]+:[0-9]+");
}

TEST(Task, ForegroundFutureDroppedOffItsSpawningThreadStops) {
  std::vector<int> order;
  auto [runnable, task] = make_local_job(record(&order, 1), [](Runnable) {}, xlog::Location{"app/view.cpp", 12, 5});
  EXPECT_DEATH(std::thread([moved = std::move(runnable)]() mutable { Runnable gone(std::move(moved)); }).join(),
               "local task dropped by a thread that didn't spawn it. Task spawned at app/view.cpp:12:5");
}

// Takes its own handle by value and adds 1 to the awaited output, not to the task: 41 becomes 42.
Future<int> wait_for(SharedTask<int> shared) { co_return co_await shared + 1; }

TEST(SharedTask, EveryWaiterGetsACopyOfTheOneOutput) {
  TestDispatcher dispatcher;
  const auto background = dispatcher.background_executor();
  const auto foreground = dispatcher.foreground_executor();
  SharedTask<int> shared(background.spawn(add_later(background, 20, 21)));
  auto a = foreground.spawn(wait_for(shared));
  auto b = foreground.spawn(wait_for(shared));
  dispatcher.run_until_parked();
  // Both waiters are parked on the same unfinished job here, so the completion has to wake more
  // than one.
  EXPECT_EQ(poll_now(a), std::nullopt);
  dispatcher.advance_clock(1ms);
  EXPECT_EQ(poll_now(a), 42);
  EXPECT_EQ(poll_now(b), 42);
  // Starts after the output exists and still gets it, so earlier waiters must not have used it up.
  auto late = foreground.spawn(wait_for(shared));
  dispatcher.run_until_parked();
  EXPECT_EQ(poll_now(late), 42);
}

}  // namespace
}  // namespace zuda::future

namespace zuda::future {
namespace {

// A coroutine lambda reads its captures through the lambda object, which is a temporary here;
// call_owned has to keep that object with the future or the read after the timer would be of freed
// memory. The output is 40 + 2 = 42.
TEST(CallOwned, CapturesLiveAsLongAsTheFutureAndAnUnrunFunctionIsDropped) {
  TestDispatcher dispatcher;
  const auto background = dispatcher.background_executor();
  auto capture = std::make_shared<int>(40);
  std::weak_ptr<int> watch = capture;
  auto task = dispatcher.foreground_executor().spawn(call_owned(
      [capture = std::move(capture)](BackgroundExecutor& executor, int extra) -> Future<int> {
        co_await executor.timer(1ms);
        co_return *capture + extra;
      },
      background, 2));
  dispatcher.advance_clock(1ms);
  EXPECT_EQ(poll_now(task), 42);
  // The finished job has released the function and its capture, even though the task handle still
  // exists.
  EXPECT_TRUE(watch.expired());

  auto never_run = std::make_shared<int>(0);
  watch = never_run;
  {
    // Dropped before its first run, so the function is never called; its capture must be freed all
    // the same.
    auto dropped = dispatcher.foreground_executor().spawn(
        call_owned([never_run = std::move(never_run)]() -> Future<void> { co_return; }));
  }
  dispatcher.run_until_parked();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace zuda::future
