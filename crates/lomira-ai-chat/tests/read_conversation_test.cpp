/*
 * Tests reading a conversation's threads and messages from MAIN_DB into one list per thread, and
 * the steps that delete a conversation or clear a message once an earlier task has succeeded. Rows
 * are written by coroutines passed to the fixture's run(), while reads and chained steps go
 * through finish_on_main(), which runs the main loop until their output is there.
 * ListNotifications has to exist before a read starts, since it must see the lists being created.
 * The expected ids count from 1, so each test relies on a fresh database; the test of failed steps
 * leaves it closed on purpose.
 */
#include "lomira_ai_chat/chat_db/read_conversation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/message.h"
#include "lomira_ai_chat/chat_db/store_conversation.h"
#include "lomira_ai_chat/chat_db/thread.h"
#include "support.h"
#include "xdb/connection.h"
#include "zuda/app/app_templates.h"
#include "zuda/testing/app_peer.h"

namespace lomira_ai_chat::tests {
namespace {

using ai::api::Content;
using ai::api::Role;
using ::testing::ElementsAre;
using chat_db::MAIN_DB;
using xmodels::Message;
using xmodels::Thread;
using zuda::future::Task;

// Stores `counts[i]` messages in thread i + 1 of conversation 1, taking the
// threads in turn so that their ids interleave; the text of each is its
// thread id.
Future<void> store_interleaved(std::vector<int> counts) {
  // Conversation, threads and messages share one transaction and are committed together at the
  // end.
  auto transaction = ok(co_await MAIN_DB.begin());
  const auto conversation =
      ok(co_await chat_db::create_conversation(transaction, std::nullopt, std::nullopt, std::nullopt));
  const xmodels::TransientThread blank;
  for (std::size_t i = 0; i < counts.size(); ++i) ok(co_await chat_db::create_thread(transaction, conversation, blank));
  // Each round stores one message for every thread that still has some left, and a round that
  // stores none ends the loop. Counts {3, 2} give threads 1, 2, 1, 2, 1, so thread 1 gets message
  // ids 1, 3, 5 and thread 2 gets 2, 4.
  for (bool more = true; more;) {
    more = false;
    for (std::size_t i = 0; i < counts.size(); ++i) {
      if (counts[i]-- <= 0) continue;
      more = true;
      // Threads are taken to be numbered from 1 in the order they were created, which holds only
      // when no thread was stored before.
      const auto thread = static_cast<std::int64_t>(i + 1);
      const std::optional<Content> content = Content(xstd::SharedString(std::to_string(thread)));
      ok(co_await chat_db::create_message(transaction, thread, Role::User, content));
    }
  }
  ok(co_await std::move(transaction).commit());
}

template <typename T>
Future<void> deliver_and_stop(Task<T> task, std::optional<T>* output, zuda::platform::LinuxDispatcher* loop) {
  // The output has to be in place before the loop stops, because finish_on_main() dereferences it
  // as soon as run() returns.
  output->emplace(co_await std::move(task));
  loop->stop();
}

// Serves the main thread until `task` - a chain whose stages run there too -
// has ended, and gives its output.
template <typename T>
T finish_on_main(Fixture& f, Task<T> task) {
  // Lives in this frame while the coroutine writes to it through a pointer; run() below does not
  // return before that has happened.
  std::optional<T> output;
  f.app.update([&](zuda::App& app) {
    app.spawn([&output, &f, task = std::move(task)](zuda::WeakApp) mutable {
         return deliver_and_stop(std::move(task), &output, &f.app.loop);
       })
        .detach();
  });
  // Blocks until deliver_and_stop() stops the loop, so a task that never ends hangs the test here.
  f.app.loop.run();
  return std::move(*output);
}

// Counts the notifications of every message list made while it lives. The
// read makes its lists itself, so they are observed from their creation on.
class ListNotifications {
 public:
  // The callbacks keep `this`, so the object must stay where it was made for as long as they may
  // run.
  explicit ListNotifications(Fixture& f)
      : created_(f.app.update([this](zuda::App& app) {
          auto [subscription, activate] = zuda::testing::AppPeer::new_entity_observers(app).insert(
              xstd::TypeId::of<zuda::model::VecEntityList<Message>>(),
              [this](zuda::AnyEntity list, zuda::window::Window*, zuda::App& a) { observe(list, a); });
          activate();
          return std::move(subscription);
        })) {}

  // A list that was never notified has no entry and counts as 0.
  int of(const zuda::model::VecEntity<Message>& list) const {
    const auto found = counts_.find(list.entity().entity_id().as_u64());
    return found == counts_.end() ? 0 : found->second;
  }

 private:
  void observe(const zuda::AnyEntity& list, zuda::App& app) {
    const auto id = list.entity_id().as_u64();
    // Returning true keeps the observer, so a list notified twice shows 2 and fails a test that
    // expects 1.
    observers_.push_back(app.on_notify_entity(list, [this, id](zuda::AppManager&) {
      ++counts_[id];
      return true;
    }));
  }

  // The order of these members matters: created_ comes last, so the map and the vector its
  // callback fills exist before it and are destroyed after it.
  std::map<std::uint64_t, int> counts_;
  std::vector<zuda::Subscription> observers_;
  zuda::Subscription created_;
};

// The vectors run in parallel, entry i of each belonging to the i-th thread read, while strays is
// one total over all threads.
struct Opened {
  std::vector<std::int64_t> thread_ids;
  // Per thread, the ids in its list.
  std::vector<std::vector<std::int64_t>> message_ids;
  // Per thread, the messages whose text is not their thread's id.
  int strays = 0;
  // Per thread, how often its list was notified.
  std::vector<int> notifications;
};

// Runs the four-stage read of conversation `id` and looks at the lists it filled.
Opened open_conversation(Fixture& f, std::int64_t id) {
  const ListNotifications notified(f);
  auto task = f.app.update([&](zuda::App& app) { return chat_db::read_conversation_threads_messages(id, app); });
  auto threads = ok(finish_on_main(f, std::move(task)));
  return f.app.update([&](zuda::App& app) {
    Opened opened;
    for (const Thread& thread : threads) {
      opened.thread_ids.push_back(thread.id);
      opened.notifications.push_back(notified.of(thread.message_vec_entity));
      auto& ids = opened.message_ids.emplace_back();
      for (const auto& child : thread.message_vec_entity.entities(app)) {
        const Message& message = child.read(app);
        ids.push_back(message.id);
        // Dereferences the content, so it suits only messages stored with one, as
        // store_interleaved() does.
        if (message.content->text() != std::to_string(thread.id)) ++opened.strays;
      }
    }
    return opened;
  });
}

TEST(ReadConversation, EachThreadGetsItsOwnMessagesInIdOrder) {
  Fixture f;
  f.init_main_db();
  f.run(store_interleaved({3, 2}));
  const auto opened = open_conversation(f, 1);
  EXPECT_THAT(opened.thread_ids, ElementsAre(1, 2));
  EXPECT_THAT(opened.message_ids, ElementsAre(ElementsAre(1, 3, 5), ElementsAre(2, 4)));
  EXPECT_EQ(opened.strays, 0);
  EXPECT_THAT(opened.notifications, ElementsAre(1, 1));
}

// The ids of thread `thread_id`'s messages, oldest first.
Future<std::vector<std::int64_t>> stored_ids(std::int64_t thread_id) {
  // Asks the table directly, so that the expected ids do not come from the read under test.
  auto connection = ok(co_await MAIN_DB.acquire());
  std::vector<std::int64_t> ids;
  for (const auto& text : co_await column(connection, fmt::format("SELECT id FROM messages WHERE thread_id = {} "
                                                                  "ORDER BY id", thread_id))) {
    ids.push_back(std::stoll(text));
  }
  co_return ids;
}

TEST(ReadConversation, EachThreadShowsItsNewestThousandMessagesInIdOrder) {
  Fixture f;
  f.init_main_db();
  // The counts lie around the limit of 1,000: above it, exactly on it, below it, and none.
  f.run(store_interleaved({2500, 1000, 10, 0}));
  const auto opened = open_conversation(f, 1);
  ASSERT_EQ(opened.message_ids.size(), 4u);
  // The ids are queried rather than computed, because the gaps between them change as threads run
  // out: thread 1's ids are 3 apart for 10 rounds, then 2 apart up to round 1,000, then
  // consecutive.
  const auto longest = f.run(stored_ids(1));
  EXPECT_EQ(opened.message_ids[0], std::vector<std::int64_t>(longest.end() - 1000, longest.end()))
      << "the 1,500 oldest are left out, not the newest";
  EXPECT_EQ(opened.message_ids[1], f.run(stored_ids(2)));
  EXPECT_EQ(opened.message_ids[2], f.run(stored_ids(3)));
  EXPECT_TRUE(opened.message_ids[3].empty());
  EXPECT_EQ(opened.strays, 0);
  // A list left empty is notified all the same.
  EXPECT_THAT(opened.notifications, ElementsAre(1, 1, 1, 1));
}

TEST(ReadConversation, AConversationWithoutThreadsOrUnknownReadsEmpty) {
  Fixture f;
  f.init_main_db();
  // Stores conversation 1 with no threads; 42 does not exist. Both have to read as an empty
  // success, not as an error, which ok() would not accept.
  ok(f.run(chat_db::store_conversation_and_threads({}, 0, false, false)));
  EXPECT_TRUE(open_conversation(f, 1).thread_ids.empty());
  EXPECT_TRUE(open_conversation(f, 42).thread_ids.empty());
}

using Pair = std::pair<std::int64_t, std::string>;

// An earlier step that yields `value`.
template <typename T>
Future<xstd::Result<T>> yield(xstd::Result<T> value) {
  co_return value;
}
// Wraps the value in a spawned task, the form in which the chained steps take the step before
// them.
template <typename T>
Task<xstd::Result<T>> earlier(zuda::App& app, xstd::Result<T> value) {
  return xruntime::spawn_runtime(app, yield(std::move(value)));
}
// T has to be named by the caller, as nothing in the arguments tells it.
template <typename T>
Task<xstd::Result<T>> failed(zuda::App& app) {
  return earlier<T>(app, std::unexpected(xstd::Error("earlier step failed")));
}

TEST(ChainedSteps, AfterAFailedTaskNothingTouchesTheDatabase) {
  // MAIN_DB is never opened: a step that waited for it would never end.
  Fixture f;
  auto deleted = f.app.update([](zuda::App& app) { return chat_db::delete_conversation_after(failed<void>(app), 1, app); });
  auto cleared = f.app.update([](zuda::App& app) { return chat_db::clear_message_content_after(failed<Pair>(app), app); });
  // That these two calls return at all is part of the check; the error must then come through
  // unchanged.
  const auto deleting = finish_on_main(f, std::move(deleted));
  const auto clearing = finish_on_main(f, std::move(cleared));
  ASSERT_FALSE(deleting.has_value());
  EXPECT_EQ(deleting.error().message(), "earlier step failed");
  ASSERT_FALSE(clearing.has_value());
  EXPECT_EQ(clearing.error().message(), "earlier step failed");
}

TEST(ChainedSteps, DeletingTakesThreadsMessagesAndNamesTheirFilesAndClearingPassesThePairOn) {
  Fixture f;
  f.init_main_db();
  f.run(call_owned([]() -> Future<void> {
    auto connection = ok(co_await MAIN_DB.acquire());
    const xmodels::TransientThread blank;
    // Conversation n gets thread n, so the numbers used below serve for both.
    for (int conversation = 1; conversation <= 2; ++conversation) {
      ok(co_await chat_db::create_conversation(connection, std::nullopt, std::nullopt, std::nullopt));
      ok(co_await chat_db::create_thread(connection, conversation, blank));
    }
    const std::optional<Content> first = ai::api::content_from_parts(
        {ai::api::Text{"look"}, ai::api::file("/files/a.png", std::nullopt, xfile::FileType::Png),
         ai::api::file("/files/b.pdf", xstd::SharedString("b.pdf"), xfile::FileType::Pdf)});
    // Plain text that begins like a serialized list: it must be taken as text and add no path to
    // the result.
    const std::optional<Content> text = Content(xstd::SharedString("[not a list]"));
    const std::optional<Content> other =
        ai::api::content_from_parts({ai::api::file("/files/kept.png", std::nullopt, xfile::FileType::Png)});
    // Message ids follow this order: 1, 2 and 4 go to thread 1, and 3 to thread 2. Messages 3 and
    // 4 name the same file.
    ok(co_await chat_db::create_message(connection, 1, Role::User, first));
    ok(co_await chat_db::create_message(connection, 1, Role::Assistant, text));
    ok(co_await chat_db::create_message(connection, 2, Role::User, other));
    ok(co_await chat_db::create_message(connection, 1, Role::Assistant, other));
  }));

  // Clears message 3 in the conversation that is kept; the text beside the id has to come out
  // untouched for the next step.
  auto cleared = f.app.update(
      [](zuda::App& app) { return chat_db::clear_message_content_after(earlier<Pair>(app, Pair(3, "request")), app); });
  const auto pair = ok(finish_on_main(f, std::move(cleared)));
  EXPECT_EQ(pair, Pair(3, "request"));

  auto deleted =
      f.app.update([](zuda::App& app) { return chat_db::delete_conversation_after(earlier<void>(app, {}), 1, app); });
  const auto paths = ok(finish_on_main(f, std::move(deleted)));
  std::vector<std::string> texts;
  for (const auto& path : paths) texts.emplace_back(path);
  // The last path comes from message 4, in the deleted conversation; message 3 named that file
  // too, but its content was cleared before.
  EXPECT_THAT(texts, ElementsAre("/files/a.png", "/files/b.pdf", "/files/kept.png"));

  const auto left = f.run(call_owned([]() -> Future<std::vector<std::string>> {
    auto connection = ok(co_await MAIN_DB.acquire());
    co_return co_await column(
        connection, R"(SELECT "id" || ' ' || "thread_id" || ' ' || quote("content") FROM "messages" ORDER BY "id")");
  }));
  // Only message 3 in thread 2 remains, its content cleared. In SQL, joining text with NULL gives
  // NULL, so the query uses quote(), which turns it into the word seen here.
  EXPECT_THAT(left, ElementsAre("3 2 NULL"));
}

}  // namespace
}  // namespace lomira_ai_chat::tests
