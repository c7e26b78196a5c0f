/*
 * Tests the runtime's timers and descriptor watches, mostly by polling them by hand from the
 * test's thread with wakers the test made itself. A poll that is not ready leaves its waker with
 * the reactor, and the reactor's wake-up makes the test poll again. The use count of a waker's
 * target shows whether a waker is still held somewhere. The last test joins both kinds in one
 * awaiter, as a coroutine on the runtime would use them.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "support.h"
#include "xruntime/runtime.h"
#include "xruntime/testing/test_clock.h"
#include "zuda/future/parker.h"
#include "zuda/platform/linux/file_descriptor.h"

namespace xruntime::tests {
namespace {

using ::testing::HasSubstr;
using zuda::future::Parker;
using zuda::future::Wake;
using zuda::future::Waker;
using zuda::platform::FileDescriptor;

// A waker target that records its wake-ups.
struct Recorder final : Wake {
  // The lock and the vector belong to the test and are shared by its recorders, so they must
  // outlive the timers that hold them.
  Recorder(std::mutex* lock, std::vector<int>* order, int label) : lock(lock), order(order), label(label) {}
  void wake() override {
    // Wake-ups come from the runtime while the test's thread may be at work, so the vector is
    // touched only under the lock.
    std::lock_guard guard(*lock);
    order->push_back(label);
  }
  std::mutex* lock;
  std::vector<int>* order;
  int label;
};

struct Pipe {
  FileDescriptor read;
  FileDescriptor write;
  Pipe() {
    int ends[2];
    // A constructor cannot use the ASSERT macros, which return from the function, so a failure
    // ends the process. Both ends are non-blocking, so a read of an empty pipe fails at once and
    // does not hang the test.
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) std::abort();
    read = FileDescriptor(ends[0]);
    write = FileDescriptor(ends[1]);
  }
};

// Polls `poll` with a parking waker until it yields, blocking in between.
template <typename Poll>
auto park_until_ready(Poll poll) {
  auto parker = std::make_shared<Parker>();
  const Waker waker(parker);
  for (;;) {
    // Polls before it parks, so something already ready never blocks. A wake-up only leads to
    // another poll, so one that came for nothing does no harm.
    if (auto ready = poll(waker)) return *ready;
    // The limit starts afresh on each turn: it bounds the wait for one wake-up, not the whole
    // call.
    if (!parker->park_until(std::chrono::steady_clock::now() + kHang)) xlog::fatal("a test waited too long");
  }
}

// ---- Sleep ------------------------------------------------------------------

Future<bool> sleep_on_worker(Handle runtime) {
  auto sleep = runtime.sleep(5ms);
  // Read before the wait, so the check compares the time of waking with the deadline the timer
  // really got.
  const auto deadline = sleep.deadline();
  co_await sleep;
  co_return std::chrono::steady_clock::now() >= deadline;
}

TEST(Sleep, CompletesOnceItsDeadlineHasPassed) {
  Loop loop;
  Runtime runtime(1);
  EXPECT_TRUE(loop.wait(join(runtime.spawn(sleep_on_worker(runtime.handle())))).value());
}

TEST(Sleep, ANonPositiveDurationIsReadyAtOnceAndKeepsNoWaker) {
  Runtime runtime(1);
  auto target = std::make_shared<Parker>();
  for (const auto duration : {std::chrono::nanoseconds(0), std::chrono::nanoseconds(-5'000'000)}) {
    auto sleep = runtime.handle().sleep(duration);
    EXPECT_TRUE(sleep.poll(Waker(target)));
    // The temporary Waker is gone by now, so a count of 1 means that only the test holds the
    // target and the sleep kept no copy.
    EXPECT_EQ(target.use_count(), 1);
  }
}

TEST(Sleep, TimersFireInDeadlineOrder) {
  Runtime runtime(1);
  std::mutex lock;
  std::vector<int> order;
  // Index 0 gets 505ms and index 4 gets 501ms, so with evenly spaced deadlines the order is 4, 3,
  // 2, 1, 0. The common 500ms leaves time to register them all before the first is due.
  std::vector<Sleep> sleeps;
  // Made latest first, so they are registered in the reverse of their
  // deadlines.
  for (int i = 5; i >= 1; --i) sleeps.push_back(runtime.handle().sleep(500ms + i * 1ms));
  std::vector<int> registered;
  for (std::size_t i = 0; i < sleeps.size(); ++i) {
    // A thread that stalled past a deadline finds that timer due at once: it
    // never registers, and only the others can show the order.
    if (!sleeps[i].poll(Waker(std::make_shared<Recorder>(&lock, &order, static_cast<int>(i))))) {
      registered.push_back(static_cast<int>(i));
    }
  }
  // Made last and 5ms longer than the longest of the others, so its deadline lies after theirs and
  // its firing tells that they have had their turn.
  auto after_all = runtime.handle().sleep(500ms + 10ms);
  EXPECT_TRUE(park_until_ready([&](const Waker& waker) -> std::optional<bool> {
    if (after_all.poll(waker)) return true;
    return std::nullopt;
  }));
  // A loaded machine may space the deadlines differently from the durations;
  // the timers fire in the order of the deadlines they got.
  std::ranges::stable_sort(registered, {}, [&](int i) { return sleeps[static_cast<std::size_t>(i)].deadline(); });
  std::lock_guard guard(lock);
  EXPECT_EQ(order, registered);
}

TEST(Sleep, LetsGoOfItsWakerWhenDroppedOrWhenTheRuntimeShutsDown) {
  // Held in an optional so that the runtime can be shut down in mid-test while its sleeps live on.
  std::optional<Runtime> runtime(std::in_place, 1);
  auto target = std::make_shared<Parker>();
  {
    auto dropped = runtime->handle().sleep(1h);
    EXPECT_FALSE(dropped.poll(Waker(target)));
    // One count is the test's own, the other the waker that the pending timer keeps; dropping the
    // sleep must give the second back.
    EXPECT_EQ(target.use_count(), 2);
  }
  EXPECT_EQ(target.use_count(), 1);

  auto fired = runtime->handle().sleep(1ms);
  EXPECT_TRUE(park_until_ready([&](const Waker& waker) -> std::optional<bool> {
    if (fired.poll(waker)) return true;
    return std::nullopt;
  }));
  auto pending = runtime->handle().sleep(1h);
  EXPECT_FALSE(pending.poll(Waker(target)));
  // Shutting down releases the waker although the sleep itself is still alive.
  runtime.reset();
  EXPECT_EQ(target.use_count(), 1);
  EXPECT_FALSE(pending.poll(Waker(target)));  // never fires, keeps nothing
  EXPECT_EQ(target.use_count(), 1);
  EXPECT_TRUE(fired.poll(Waker(target)));  // what fired stays fired
}

// Waits until `sleep` has fired; only its reactor can make it so.
void await_fired(Sleep& sleep) {
  EXPECT_TRUE(park_until_ready([&](const Waker& waker) -> std::optional<bool> {
    if (sleep.poll(waker)) return true;
    return std::nullopt;
  }));
}

TEST(Sleep, AdvancingTheClockFiresTheTimersItMadeDueAndNoOthers) {
  auto clock = std::make_shared<testing::TestClock>();
  Runtime runtime(1, clock);
  const auto target = std::make_shared<Parker>();
  auto minute = runtime.handle().sleep(1min);
  auto five_minutes = runtime.handle().sleep(5min);
  // The deadline is built from the runtime's own now(), which follows the test clock, and not from
  // the steady clock.
  auto ten_minutes = runtime.handle().sleep_until(runtime.handle().now() + 10min);
  // The first poll registers each timer, so the advance below meets timers that are already
  // waiting.
  for (Sleep* sleep : {&minute, &five_minutes, &ten_minutes}) EXPECT_FALSE(sleep->poll(Waker(target)));

  // Passes the 1min and 5min deadlines in one jump, while the third still has about 5min to go.
  clock->advance(5min);
  await_fired(minute);
  await_fired(five_minutes);
  EXPECT_FALSE(ten_minutes.poll(Waker(target)));
  EXPECT_GE(runtime.handle().now() - std::chrono::steady_clock::now(), 5min);

  // Advances add up: 5min + 5min reaches the last deadline.
  clock->advance(5min);
  await_fired(ten_minutes);
}

TEST(Sleep, EveryRuntimeOnAClockSeesItAdvanceAndOneShutDownIsLeftAlone) {
  auto clock = std::make_shared<testing::TestClock>();
  std::optional<Runtime> gone(std::in_place, 1, clock);
  auto never = gone->handle().sleep(5min);
  EXPECT_FALSE(never.poll(Waker(std::make_shared<Parker>())));
  // Goes before the clock moves, so advance meets a clock that once served a runtime no longer
  // there. Its sleep outlives it and must stay unfired.
  gone.reset();
  Runtime first(1, clock);
  Runtime second(1, clock);
  auto on_first = first.handle().sleep(5min);
  auto on_second = second.handle().sleep(5min);
  const auto target = std::make_shared<Parker>();
  EXPECT_FALSE(on_first.poll(Waker(target)));
  EXPECT_FALSE(on_second.poll(Waker(target)));

  clock->advance(5min);
  await_fired(on_first);
  await_fired(on_second);
  EXPECT_FALSE(never.poll(Waker(target)));
}

// ---- IoWatch ----------------------------------------------------------------

IoWatch::Readiness next_readiness(IoWatch& watch) {
  return park_until_ready([&](const Waker& waker) { return watch.poll_ready(waker); });
}

TEST(IoWatch, ReportsReadinessAgainWhileDataIsUnread) {
  Runtime runtime(1);
  Pipe pipe;
  auto watch = runtime.handle().watch(pipe.read.get(), {.readable = true}).value();
  auto parker = std::make_shared<Parker>();
  // The pipe is empty, so this poll finds nothing and leaves a waker behind.
  EXPECT_FALSE(watch.poll_ready(Waker(parker)).has_value());

  ASSERT_EQ(::write(pipe.write.get(), "x", 1), 1);
  EXPECT_TRUE(next_readiness(watch).readable);
  EXPECT_TRUE(next_readiness(watch).readable);  // re-armed, still readable: reported again

  char byte = 0;
  ASSERT_EQ(::read(pipe.read.get(), &byte, 1), 1);
  // The one byte was read, so the pipe is empty again and the earlier readiness must not be
  // reported any more.
  EXPECT_FALSE(watch.poll_ready(Waker(parker)).has_value());
  ASSERT_EQ(::write(pipe.write.get(), "y", 1), 1);
  EXPECT_TRUE(next_readiness(watch).readable);
}

TEST(IoWatch, ReportsWritableAndHangUp) {
  Runtime runtime(1);
  Pipe pipe;
  auto writable = runtime.handle().watch(pipe.write.get(), {.readable = false, .writable = true}).value();
  const auto ready = next_readiness(writable);
  EXPECT_TRUE(ready.writable);
  // An empty pipe can be written to at once; readable was not asked for and must not show up.
  EXPECT_FALSE(ready.readable);

  auto readable = runtime.handle().watch(pipe.read.get(), {.readable = true}).value();
  auto moved = std::move(writable);  // the registration travels with the watch
  moved = std::move(readable);       // and the one replaced is removed
  // After the two moves `moved` watches the read end. Closing the only write end causes a hang-up
  // there, though no data ever came.
  pipe.write.reset();
  EXPECT_TRUE(next_readiness(moved).hang_up);
}

TEST(IoWatch, ChangingTheInterestWatchesForTheNewOne) {
  Runtime runtime(1);
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
  // A socket is used because it can be read and written through one descriptor, which a pipe's end
  // cannot. The peer stays open, so no hang-up makes the watch ready early.
  FileDescriptor mine(ends[0]);
  FileDescriptor theirs(ends[1]);
  auto watch = runtime.handle().watch(mine.get(), {.readable = true}).value();
  auto parker = std::make_shared<Parker>();
  EXPECT_FALSE(watch.poll_ready(Waker(parker)).has_value());  // nothing to read
  ASSERT_TRUE(watch.set_interest({.readable = false, .writable = true}).has_value());
  EXPECT_TRUE(next_readiness(watch).writable);
}

TEST(IoWatch, DescriptorsThatCannotBeWatched) {
  std::optional<Runtime> runtime(std::in_place, 1);
  const Handle handle = runtime->handle();
  Pipe pipe;
  const auto file = std::filesystem::temp_directory_path() / "xruntime-io-watch-test";
  FileDescriptor regular(::open(file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600));
  ASSERT_TRUE(regular);
  // Removes only the name; the open descriptor goes on referring to the file.
  std::filesystem::remove(file);

  // Must stay alive through the loop: this registration is what makes the second watch of the same
  // descriptor fail with "File exists".
  auto first = handle.watch(pipe.read.get(), {.readable = true});
  ASSERT_TRUE(first.has_value());
  const struct {
    const char* label;
    int fd;
    bool shut_down;
    const char* message;
  } cases[] = {
      {"a regular file", regular.get(), false, "Operation not permitted"},
      {"one already watched", pipe.read.get(), false, "File exists"},
      {"a closed descriptor", -1, false, "Bad file descriptor"},
      {"after shutdown", pipe.write.get(), true, "the async runtime has shut down"},
  };
  for (const auto& c : cases) {
    // The shutdown case stands last, as the runtime does not come back for a later one. The handle
    // outlives the runtime and has to report an error.
    if (c.shut_down) runtime.reset();
    const auto watch = handle.watch(c.fd, {.readable = true});
    ASSERT_FALSE(watch.has_value()) << c.label;
    EXPECT_THAT(watch.error().message(), HasSubstr(c.message)) << c.label;
  }
}

// What an I/O driver awaits: its socket's readiness or its timeout, whichever
// comes first.
class ReadyOrTimeout final : public zuda::future::ParkingAwaiter {
 public:
  // Keeps references only, so the watch and the timeout must outlive the co_await; in drive both
  // are locals of the coroutine frame.
  ReadyOrTimeout(IoWatch& watch, Sleep& timeout) : watch_(watch), timeout_(timeout) {}
  bool poll(const Waker& waker) override {
    // The watch is asked first, so data wins when both are ready. If neither is, both have been
    // given the same waker, and whichever comes first wakes the coroutine.
    ready_ = watch_.poll_ready(waker);
    if (ready_) return true;
    timed_out_ = timeout_.poll(waker);
    return timed_out_;
  }
  // An empty value means that the timeout ended the wait.
  std::optional<IoWatch::Readiness> await_resume() const { return ready_; }

 private:
  IoWatch& watch_;
  Sleep& timeout_;
  std::optional<IoWatch::Readiness> ready_;
  bool timed_out_ = false;
};

Future<std::vector<std::string>> drive(Handle runtime, int fd) {
  std::vector<std::string> events;
  auto watch = runtime.watch(fd, {.readable = true});
  if (!watch) co_return events;
  for (int round = 0; round < 2; ++round) {
    // The 24h of the first round can only be cut short by data. By the second round that data has
    // been read, so only the 1ms timeout can end the wait.
    auto timeout = runtime.sleep(round == 0 ? 24h : 1ms);
    const auto ready = co_await ReadyOrTimeout(*watch, timeout);
    if (!ready) {
      events.push_back("timeout");
      continue;
    }
    char buffer[16];
    const auto count = ::read(fd, buffer, sizeof buffer);
    // A failed read returns -1, which as a size would be enormous; it is raised to 0 and gives an
    // empty string.
    events.emplace_back(buffer, static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
  }
  co_return events;
}

TEST(IoWatch, ADriverWaitsForItsDescriptorOrItsTimeout) {
  Loop loop;
  Runtime runtime(2);
  Pipe pipe;
  auto driver = runtime.spawn(drive(runtime.handle(), pipe.read.get()));
  // The write may come before or after the driver starts to watch; data already waiting is
  // reported as well, so the outcome is the same.
  ASSERT_EQ(::write(pipe.write.get(), "data", 4), 4);
  EXPECT_THAT(loop.wait(join(std::move(driver))).value(), ::testing::ElementsAre("data", "timeout"));
}

}  // namespace
}  // namespace xruntime::tests
