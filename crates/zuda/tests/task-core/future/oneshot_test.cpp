/*
 * Sends single values from a OneshotSender to a OneshotReceiver and checks each way the pair can
 * end. The receiver is awaited inside a spawned job, so a value or a cancellation shows in the
 * task's output after the dispatcher has run. When the receiver is gone, the send reports false,
 * and a value that is never taken must still be destroyed exactly once.
 */
#include <gtest/gtest.h>

#include <expected>
#include <memory>
#include <optional>
#include <thread>

#include "zuda/future/oneshot.h"
#include "zuda/future/task.h"
#include "zuda/testing/test_dispatcher.h"

namespace zuda::future {
namespace {

using testing::TestDispatcher;
using Received = std::expected<int, Cancelled>;

// Owns the receiver in its frame, and awaiting it as an rvalue uses it up. The outcome is returned
// as it came, so tests can tell a value from Cancelled.
Future<Received> receive_int(OneshotReceiver<int> receiver) {
  Received outcome = co_await std::move(receiver);
  co_return outcome;
}

// A value that counts its drops.
struct DropCounter {
  explicit DropCounter(int* drops) : drops(drops) {}
  // Leaves the source without a counter, so moving the value through the channel adds nothing to
  // the count.
  DropCounter(DropCounter&& other) noexcept : drops(std::exchange(other.drops, nullptr)) {}
  ~DropCounter() {
    if (drops != nullptr) ++*drops;
  }
  int* drops;
};

TEST(Oneshot, TheReceiverGetsTheValueSentBeforeOrWhileItWaits) {
  TestDispatcher dispatcher;
  {
    auto [sender, receiver] = oneshot<int>();
    EXPECT_TRUE(std::move(sender).send(1));
    auto task = dispatcher.background_executor().spawn(receive_int(std::move(receiver)));
    dispatcher.run_until_parked();
    EXPECT_EQ(task.poll(Waker::noop()), Received(1)) << "sent first";
  }
  {
    auto [sender, receiver] = oneshot<int>();
    auto task = dispatcher.background_executor().spawn(receive_int(std::move(receiver)));
    // Parks the job on the empty channel first; otherwise the send below would repeat the case of
    // a value sent before the wait.
    dispatcher.run_until_parked();
    EXPECT_FALSE(task.poll(Waker::noop()).has_value()) << "nothing sent yet";
    // Sending consumes the sender, hence the mutable lambda that owns it. The join puts the send
    // before the next run.
    std::thread([sender = std::move(sender)]() mutable { EXPECT_TRUE(std::move(sender).send(2)); }).join();
    dispatcher.run_until_parked();
    EXPECT_EQ(task.poll(Waker::noop()), Received(2)) << "sent from another thread while waiting";
  }
}

TEST(Oneshot, ASenderDroppedUnsentCancelsTheWaitingReceiver) {
  TestDispatcher dispatcher;
  auto [sender, receiver] = oneshot<int>();
  auto task = dispatcher.background_executor().spawn(receive_int(std::move(receiver)));
  // The receiver must already be waiting, so that dropping the sender has to wake it.
  dispatcher.run_until_parked();
  { const OneshotSender<int> dropped = std::move(sender); }
  dispatcher.run_until_parked();
  EXPECT_EQ(task.poll(Waker::noop()), Received(std::unexpected(Cancelled{})));
}

TEST(Oneshot, AValueNobodyReceivesIsDropped) {
  int drops = 0;
  {
    auto [sender, receiver] = oneshot<DropCounter>();
    { const OneshotReceiver<DropCounter> gone = std::move(receiver); }
    // A false result tells the sender that nobody will get the value, which is destroyed by the
    // end of this statement.
    EXPECT_FALSE(std::move(sender).send(DropCounter(&drops))) << "the receiver is gone";
    EXPECT_EQ(drops, 1) << "dropped by the send";
  }
  {
    auto [sender, receiver] = oneshot<DropCounter>();
    EXPECT_TRUE(std::move(sender).send(DropCounter(&drops)));
    // Still 1 from the block above: the channel holds the new value until its receiver goes.
    EXPECT_EQ(drops, 1) << "kept for the receiver";
    { const OneshotReceiver<DropCounter> gone = std::move(receiver); }
    EXPECT_EQ(drops, 2) << "dropped with the receiver that never took it";
  }
}

}  // namespace
}  // namespace zuda::future
