/*
 * Tests the multi-sender Channel and the single-value Oneshot: order, closing, refusal and
 * wake-ups. Some tests pass values between runtime tasks, plain threads and the main loop. Others
 * poll a receiver by hand with a Parker as its waker, which shows each wake-up without running an
 * executor. Weak pointers show when a queued or refused value is destroyed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "support.h"
#include "xruntime/channel.h"
#include "xruntime/oneshot.h"
#include "xruntime/runtime.h"
#include "zuda/future/parker.h"

namespace xruntime::tests {
namespace {

using ::testing::ElementsAre;
using zuda::future::Waker;

// Ends only when recv() yields an empty value, so a sender left alive anywhere would keep this
// task, and a test joining it, waiting.
Future<std::vector<int>> collect(Channel<int>::Receiver receiver) {
  std::vector<int> received;
  while (auto value = co_await receiver.recv()) received.push_back(*value);
  co_return received;
}

TEST(Channel, DeliversInOrderAndClosesWithItsLastSender) {
  Loop loop;
  Runtime runtime(2);
  auto [sender, receiver] = Channel<int>::open();
  auto collected = runtime.spawn(collect(std::move(receiver)));
  {
    const auto copy = sender;
    EXPECT_TRUE(sender.send(1));
    EXPECT_TRUE(copy.send(2));
    auto moved = std::move(sender);
    EXPECT_FALSE(sender.send(0));  // NOLINT: a moved-from sender sends nothing
    EXPECT_TRUE(moved.send(3));
  }  // the last two senders go: what is queued still arrives
  EXPECT_THAT(loop.wait(join(std::move(collected))).value(), ElementsAre(1, 2, 3));
}

// Each value carries its sender and position: sender 2's sixth value is 2 * 1000 + 5 = 2005, which
// splits back into 2005 / 1000 = 2 and 2005 % 1000 = 5.
TEST(Channel, ManySendersOnManyThreadsKeepEachSendersOrder) {
  Loop loop;
  Runtime runtime(2);
  constexpr int kSenders = 4;
  constexpr int kEach = 1000;
  auto [sender, receiver] = Channel<int>::open();
  auto collected = runtime.spawn(collect(std::move(receiver)));
  {
    std::vector<std::jthread> threads;
    for (int s = 0; s < kSenders; ++s) {
      threads.emplace_back([s, mine = sender] {
        for (int i = 0; i < kEach; ++i) mine.send(s * kEach + i);
      });
    }
    // Takes the original sender into this block. If it stayed in the outer scope the channel would
    // remain open and the join below would never finish. At the end of the block the jthreads are
    // joined, so their copies are done sending too.
    auto last = std::move(sender);
  }
  const auto received = loop.wait(join(std::move(collected))).value();
  ASSERT_EQ(received.size(), static_cast<std::size_t>(kSenders * kEach));
  std::map<int, int> next_of_sender;
  for (const int value : received) {
    const int from = value / kEach;
    // Values of different senders may interleave. The map starts each sender at 0, so a lost,
    // repeated or swapped value breaks that sender's count.
    EXPECT_EQ(value % kEach, next_of_sender[from]++);
  }
}

TEST(Channel, AGoneReceiverDropsWhatIsQueuedAndRefusesMore) {
  auto [sender, receiver] = Channel<std::shared_ptr<int>>::open();
  auto value = std::make_shared<int>(1);
  // Watches the value without owning it, so it expires as soon as the channel lets go.
  const std::weak_ptr<int> queued = value;
  EXPECT_TRUE(sender.send(std::move(value)));
  EXPECT_FALSE(sender.is_closed());
  { auto gone = std::move(receiver); }
  EXPECT_TRUE(sender.is_closed());
  EXPECT_TRUE(queued.expired());
  auto refused = std::make_shared<int>(2);
  const std::weak_ptr<int> watch = refused;
  // A refused value is consumed all the same: the caller does not get it back, and it is
  // destroyed.
  EXPECT_FALSE(sender.send(std::move(refused)));
  EXPECT_TRUE(watch.expired());
}

TEST(Channel, AWaitingReceiverIsWokenBySendAndByClose) {
  auto [sender, receiver] = Channel<int>::open();
  auto parker = std::make_shared<zuda::future::Parker>();
  // The result has two layers: an empty outer optional means still pending, while a filled one
  // holds either a value or, when the channel is closed, nothing. This first poll also leaves the
  // waker for the next send.
  EXPECT_FALSE(receiver.poll(Waker(parker)).has_value());
  sender.send(4);
  EXPECT_TRUE(parker->try_park());
  EXPECT_EQ(receiver.poll(Waker(parker)), std::optional<Channel<int>::Received>(4));
  // Polling again while the queue is empty registers the waker anew, so that the close has someone
  // to wake.
  EXPECT_FALSE(receiver.poll(Waker(parker)).has_value());
  { auto last = std::move(sender); }
  EXPECT_TRUE(parker->try_park());
  EXPECT_EQ(receiver.poll(Waker(parker)), std::optional<Channel<int>::Received>(std::in_place));  // closed
}

TEST(Channel, WhatIsQueuedIsTakenAtOnceAndTheCloseStillReachesRecv) {
  auto [sender, receiver] = Channel<int>::open();
  EXPECT_THAT(receiver.take_queued(), ElementsAre());
  sender.send(1);
  sender.send(2);
  sender.send(3);
  { auto last = std::move(sender); }
  // Taking the queue returns only values. The close is not used up by it, and the poll below still
  // reports it.
  EXPECT_THAT(receiver.take_queued(), ElementsAre(1, 2, 3));
  EXPECT_THAT(receiver.take_queued(), ElementsAre());
  auto parker = std::make_shared<zuda::future::Parker>();
  EXPECT_EQ(receiver.poll(Waker(parker)), std::optional<Channel<int>::Received>(std::in_place));  // closed
}

// ---- Oneshot ----------------------------------------------------------------

Future<bool> send_later(Handle runtime, Oneshot<int>::Sender sender) {
  co_await runtime.sleep(1ms);
  co_return std::move(sender).send(8);
}

TEST(Oneshot, TheValueArrivesAcrossThreads) {
  Loop loop;
  Runtime runtime(1);
  auto [sender, receiver] = Oneshot<int>::open();
  auto sent = runtime.spawn(send_later(runtime.handle(), std::move(sender)));
  EXPECT_EQ(loop.wait(receive<int>(std::move(receiver))), 8);
  EXPECT_EQ(loop.wait(join(std::move(sent))), true);
}

TEST(Oneshot, ADroppedSenderIsSeenAsCancelled) {
  Loop loop;
  auto [sender, receiver] = Oneshot<int>::open();
  // The lambda owns the sender and never sends, so the sender is destroyed without a value by the
  // time join() returns.
  std::thread([gone = std::move(sender)] {}).join();
  EXPECT_EQ(loop.wait(receive<int>(std::move(receiver))), std::nullopt);
}

TEST(Oneshot, AGoneReceiverRefusesTheValue) {
  auto [sender, receiver] = Oneshot<std::shared_ptr<int>>::open();
  { auto gone = std::move(receiver); }
  auto value = std::make_shared<int>(3);
  const std::weak_ptr<int> watch = value;
  EXPECT_FALSE(std::move(sender).send(std::move(value)));
  EXPECT_TRUE(watch.expired());
}

Future<std::pair<int, bool>> receive_on_main(Oneshot<int>::Receiver receiver, zuda::platform::LinuxDispatcher* loop) {
  const auto value = co_await std::move(receiver);
  const bool on_main = loop->dispatcher()->is_main_thread();
  // Stopping before co_return is enough: this runs on the loop's own thread, so run() cannot
  // return until the coroutine has given up that thread.
  loop->stop();
  co_return std::pair{value.value_or(-1), on_main};
}

TEST(Oneshot, AMainThreadReceiverCarriesOnOnTheMainThread) {
  Loop loop;
  Runtime runtime(1);
  auto [sender, receiver] = Oneshot<int>::open();
  auto received = loop.foreground.spawn(receive_on_main(std::move(receiver), &loop.loop));
  auto sent = runtime.spawn(send_later(runtime.handle(), std::move(sender)));
  loop.loop.run();
  // The task has already finished by the time run() returns, so one poll with a waker that does
  // nothing gets the result.
  EXPECT_EQ(received.poll(Waker::noop()), std::pair(8, true));
}

}  // namespace
}  // namespace xruntime::tests
