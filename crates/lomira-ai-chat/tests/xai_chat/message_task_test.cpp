#include "lomira_ai_chat/xai_chat/message_task.h"

#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

#include "xruntime/oneshot.h"
#include "zuda/testing/test_dispatcher.h"

namespace lomira_ai_chat::xai_chat {
namespace {

using zuda::future::Future;

// A reply's waiting task: it runs until its reply is released and counts
// its frame's end in `ended` (finished or cancelled alike).
struct Reply {
  struct Frame {
    int* ended;
    ~Frame() { ++*ended; }
  };
  static Future<xstd::Result<void>> wait(xruntime::Oneshot<bool>::Receiver release, int* ended) {
    const Frame frame{ended};
    [[maybe_unused]] auto released = co_await release;
    co_return xstd::Result<void>();
  }
};

class Registry : public ::testing::Test {
 protected:
  // A running reply's task; release(i) lets the i-th one finish.
  MessageTask start() {
    auto [sender, receiver] = xruntime::Oneshot<bool>::open();
    releases.push_back(std::move(sender));
    ended.push_back(0);
    return dispatcher.foreground_executor().spawn(Reply::wait(std::move(receiver), &ended.back()));
  }
  void release(std::size_t reply) {
    std::move(releases[reply]).send(true);
    dispatcher.run_until_parked();
  }

  // Before the dispatcher: its shutdown ends the frames still pending, which
  // count their end here.
  std::deque<int> ended;
  zuda::testing::TestDispatcher dispatcher;
  std::vector<xruntime::Oneshot<bool>::Sender> releases;
  MessageTaskManager registry;
};

TEST_F(Registry, RemovingAMessageStopsItsTaskOnceAndFreesItsKey) {
  const MessageTaskId key = registry.message_task_id();
  registry.insert_task(key, start(), {});
  registry.insert_message_task_id(7, key);
  dispatcher.run_until_parked();
  ASSERT_TRUE(registry.has_task(7));

  registry.remove_task(7);
  dispatcher.run_until_parked();
  EXPECT_EQ(ended[0], 1);
  EXPECT_FALSE(registry.has_task(7));
  EXPECT_EQ(registry.task_count(), 0u);

  // A second removal finds nothing; the freed key reaches nothing either.
  registry.remove_task(7);
  const MessageTaskId next = registry.message_task_id();
  EXPECT_NE(next, key);
  registry.insert_message_task_id(8, key);
  EXPECT_FALSE(registry.has_task(8));
  registry.insert_task(next, start(), {});
  registry.remove_task(8);
  dispatcher.run_until_parked();
  EXPECT_EQ(ended[1], 0);  // the stale key stopped nothing
  EXPECT_EQ(registry.task_count(), 1u);
}

TEST_F(Registry, AMessageMappedTwiceStopsOnlyItsSecondTask) {
  const MessageTaskId first = registry.message_task_id();
  registry.insert_task(first, start(), {});
  registry.insert_message_task_id(7, first);
  const MessageTaskId second = registry.message_task_id();  // a regeneration of message 7
  registry.insert_task(second, start(), {});
  registry.insert_message_task_id(7, second);
  dispatcher.run_until_parked();

  registry.remove_task(7);
  dispatcher.run_until_parked();
  EXPECT_EQ(ended[0], 0);
  EXPECT_EQ(ended[1], 1);
  release(0);
  EXPECT_EQ(ended[0], 1);  // the first reply ran to its end
}

TEST_F(Registry, FinishedEntriesAreDroppedWhenTheNextTaskIsStored) {
  const MessageTaskId done = registry.message_task_id();
  registry.insert_task(done, start(), {});
  registry.insert_message_task_id(1, done);
  // A send whose chain failed before its messages existed: a task, no message.
  const MessageTaskId failed_early = registry.message_task_id();
  registry.insert_task(failed_early, MessageTask::ready(std::unexpected(xstd::Error("no rows"))), {});
  const MessageTaskId running = registry.message_task_id();
  registry.insert_task(running, start(), {});
  registry.insert_message_task_id(2, running);
  EXPECT_EQ(registry.task_count(), 2u);  // the failed send's task went at once
  release(0);
  ASSERT_EQ(registry.task_count(), 2u);

  registry.insert_task(registry.message_task_id(), start(), {});
  EXPECT_EQ(registry.task_count(), 2u);
  EXPECT_FALSE(registry.has_task(1));
  EXPECT_TRUE(registry.has_task(2));
  // A stop of the finished reply's message finds nothing and harms nothing.
  registry.remove_task(1);
  dispatcher.run_until_parked();
  EXPECT_EQ(ended[1], 0);
  EXPECT_EQ(registry.task_count(), 2u);
}

}  // namespace
}  // namespace lomira_ai_chat::xai_chat
