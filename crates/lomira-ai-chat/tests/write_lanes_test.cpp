/*
 * Checks that writes of one key run one after another in the order they were submitted, while
 * other keys go on independently. The Lanes helper submits test writes that report their start and
 * finish over two channels and can be held back by a gate. Tests control the timing by opening
 * gates and waiting for those reports, so they need no sleeps. The remaining tests cover dropping
 * queued writes, failures that are logged, and a write whose outcome goes to its caller.
 */
#include "lomira_ai_chat/chat_db/write_lanes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "support.h"
#include "xlog/testing/log_capture.h"
#include "xruntime/channel.h"
#include "xruntime/oneshot.h"

namespace lomira_ai_chat::tests {
namespace {

using ::testing::ElementsAre;
using chat_db::Queued;
using chat_db::WriteKey;
using chat_db::WriteLanes;
using chat_db::WriteSubject;
using LaneGate = xruntime::Oneshot<bool>;
using Done = xruntime::Channel<int>;

// Counts the writes running at once and keeps the highest count.
struct Overlap {
  // Shared through a shared_ptr between the writes and the test. If writes of one key ever
  // overlapped, `most` would rise above 1.
  std::atomic<int> running = 0;
  std::atomic<int> most = 0;
};

// A write that reports `index` as started, waits for its gate (when it has
// one), then reports it as finished; or fails when `fails`.
Future<xstd::Result<void>> write(int index, std::optional<LaneGate::Receiver> gate, Done::Sender started, Done::Sender done,
                                 std::shared_ptr<Overlap> overlap, bool fails) {
  started.send(index);
  const int running = ++overlap->running;
  overlap->most = std::max(overlap->most.load(), running);
  if (gate) co_await std::move(*gate);
  // The count goes down before the finish is reported, so a test that has received the report no
  // longer finds this write counted as running.
  --overlap->running;
  done.send(index);
  // The failure comes after the finish was reported, so next_finished() also returns the index of
  // a failing write.
  if (fails) co_return std::unexpected(xstd::Error("disk full"));
  co_return xstd::Result<void>();
}

struct Lanes {
  Fixture f;
  // The lanes take the handle of the runtime that belongs to `f`, so `f` has to be declared before
  // them.
  WriteLanes lanes{f.app.update([](zuda::App& app) { return app.global<xruntime::Runtime>().handle(); })};
  std::shared_ptr<Overlap> overlap = std::make_shared<Overlap>();
  Done::Sender start;
  Done::Receiver started;
  Done::Sender done;
  Done::Receiver finished;

  // Done::open() returns both ends of a channel as a pair. Delegating to the private constructor
  // lets the ends be moved into separate members.
  Lanes() : Lanes(Done::open(), Done::open()) {}

  void submit(WriteKey key, int index, std::optional<LaneGate::Receiver> gate, Queued queued = Queued::Keep,
              bool fails = false) {
    lanes.submit(
        key,
        [=, this, gate = std::move(gate)]() mutable {
          // The gate is moved out of the closure, so the closure is good for one call. The
          // channels are reached through `this`, so the Lanes object must outlive the writes it
          // submits.
          return write(index, std::move(gate), start, done, overlap, fails);
        },
        queued);
  }
  // Waits on the main loop for the next report, in the order of arrival. Lanes keeps a sender
  // itself, so the channel stays open and the optional holds a value.
  int next_started() { return *f.app.wait(next(&started)); }
  int next_finished() { return *f.app.wait(next(&finished)); }

 private:
  Lanes(std::pair<Done::Sender, Done::Receiver> starts, std::pair<Done::Sender, Done::Receiver> ends)
      : start(std::move(starts.first)),
        started(std::move(starts.second)),
        done(std::move(ends.first)),
        finished(std::move(ends.second)) {}
  static Future<std::optional<int>> next(Done::Receiver* receiver) { co_return co_await receiver->recv(); }
};

TEST(WriteLanes, WritesOfOneKeyLandInSubmissionOrderWhateverTheirDelays) {
  Lanes l;
  const WriteKey key{WriteSubject::Thread, 7};
  std::vector<LaneGate::Sender> gates;
  for (int i = 0; i < 100; ++i) {
    auto [gate, wait] = LaneGate::open();
    gates.push_back(std::move(gate));
    l.submit(key, i, std::move(wait));
  }
  // The gates open in a random order: a write that started early would end early.
  std::vector<int> order(100);
  for (int i = 0; i < 100; ++i) order[static_cast<std::size_t>(i)] = i;
  // The fixed seed repeats the same shuffle from run to run, so a failure can be reproduced.
  std::shuffle(order.begin(), order.end(), std::mt19937(28));
  for (const int i : order) std::move(gates[static_cast<std::size_t>(i)]).send(true);

  std::vector<int> finished;
  for (int i = 0; i < 100; ++i) finished.push_back(l.next_finished());
  std::vector<int> expected(100);
  for (int i = 0; i < 100; ++i) expected[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(finished, expected);
  // The order of the reports alone would not rule out overlapping writes; the highest count of 1
  // does.
  EXPECT_EQ(l.overlap->most.load(), 1);
}

TEST(WriteLanes, WritesOfOtherKeysDoNotWaitForEachOther) {
  Lanes l;
  auto [gate, wait] = LaneGate::open();
  l.submit({WriteSubject::Message, 1}, 1, std::move(wait));
  // Only ends if it runs while the first write still waits.
  l.submit({WriteSubject::Message, 2}, 2, std::nullopt);
  // The number is the same as in the blocked write, but the subject differs, so the key is another
  // one and has its own lane.
  l.submit({WriteSubject::ConversationIsPinned, 1}, 3, std::nullopt);
  const int a = l.next_finished();
  const int b = l.next_finished();
  // Writes 2 and 3 may finish in either order, hence the comparison by smaller and larger.
  EXPECT_EQ(std::min(a, b), 2);
  EXPECT_EQ(std::max(a, b), 3);
  std::move(gate).send(true);
  EXPECT_EQ(l.next_finished(), 1);
}

TEST(WriteLanes, ANewerWriteDropsTheQueuedOnesOfItsKeyButNotTheRunningOne) {
  Lanes l;
  const WriteKey key{WriteSubject::Thread, 1};
  auto [gate, wait] = LaneGate::open();
  l.submit(key, 0, std::move(wait));
  // Write 0 must be running before the newer ones arrive. If it were still queued, the Drop below
  // could remove it as well.
  ASSERT_EQ(l.next_started(), 0);
  l.submit(key, 1, std::nullopt);
  l.submit(key, 2, std::nullopt);
  // Drops writes 1 and 2, which wait behind the gate, and then takes its own place, so 3 follows
  // directly after 0.
  l.submit(key, 3, std::nullopt, Queued::Drop);
  std::move(gate).send(true);
  EXPECT_EQ(l.next_finished(), 0);
  EXPECT_EQ(l.next_finished(), 3);
  // 1 and 2 would have come before 3; the lane starts again for 4.
  l.submit(key, 4, std::nullopt);
  EXPECT_EQ(l.next_finished(), 4);
}

TEST(WriteLanes, AFailedWriteIsLoggedWhereItWasSubmittedAndTheNextOnesRun) {
  xlog::testing::LogCapture capture;
  Lanes l;
  const WriteKey key{WriteSubject::Message, 5};
  l.submit(key, 0, std::nullopt, Queued::Keep, true);
  l.submit(key, 1, std::nullopt);
  EXPECT_EQ(l.next_finished(), 0);
  EXPECT_EQ(l.next_finished(), 1);
  // Write 0 reports its finish before it fails, so the log is read after write 1 has finished too.
  const auto records = capture.records();
  const auto failed = std::find_if(records.begin(), records.end(),
                                   [](const auto& r) { return r.message.find("disk full") != std::string::npos; });
  ASSERT_NE(failed, records.end());
  EXPECT_EQ(failed->level, xlog::Level::Error);
  // The record names the file of the submit call, not the file where the lanes are implemented.
  EXPECT_THAT(failed->file.value_or(""), ::testing::HasSubstr("write_lanes_test.cpp"));
}

TEST(WriteLanes, AnAwaitedWriteTakesItsTurnAndHandsItsOutcomeToItsCaller) {
  xlog::testing::LogCapture capture;
  Lanes l;
  const WriteKey key{WriteSubject::Message, 5};
  auto [gate, wait] = LaneGate::open();
  l.submit(key, 0, std::move(wait));
  ASSERT_EQ(l.next_started(), 0);
  // Unlike submit(), write() returns a future with the outcome, so it is spawned as a task here
  // and joined later.
  auto waiting = l.f.spawn(l.lanes.write(key, [&l] { return write(1, std::nullopt, l.start, l.done, l.overlap, true); }));
  std::move(gate).send(true);
  EXPECT_EQ(l.next_finished(), 0);
  EXPECT_EQ(l.next_finished(), 1);
  const auto outcome = l.f.app.wait(xruntime::testing::join(std::move(waiting)));
  // There are two layers: the outer result says that the task itself ended properly, the inner one
  // is what the write returned.
  ASSERT_TRUE(outcome.has_value());
  ASSERT_FALSE(outcome->has_value());
  EXPECT_EQ(outcome->error().message(), "disk full");
  // The caller decides what a failure means: the lane logs nothing.
  EXPECT_THAT(capture.messages(xlog::Level::Error), ::testing::IsEmpty());
}

}  // namespace
}  // namespace lomira_ai_chat::tests
