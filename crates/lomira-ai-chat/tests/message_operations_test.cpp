/*
 * Drives deletion, bookmarking and text editing of messages through an open chat window and checks
 * memory, database and files together. Each test builds an OpenConversation, which stores a small
 * conversation, opens it and adjusts two messages in memory, then calls the operations inside an
 * app update. In-memory lists are checked right after the call, whereas rows and files are waited
 * for by serving the app, because the storing goes on after the call returns. Notification counts
 * and event subscriptions are set up before the operation, so they record its effects and not
 * those of the setup.
 */
#include "lomira_ai_chat/xai_chat/message_operations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_db/message.h"
#include "lomira_ai_chat/chat_db/thread.h"
#include "operations_support.h"
#include "xlog/testing/log_capture.h"

namespace lomira_ai_chat::tests {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using chat_db::MAIN_DB;
using xmodels::Message;
using xmodels::Thread;

using Messages = zuda::model::VecEntity<Message>;
using MessageEvent = zuda::model::VecEntityEvent<Message>;

// The paths are taken by value because a coroutine keeps its own copies of such parameters across
// suspensions. The ids that the create calls return are dropped, and the literals 1 and 2 below
// hold only in a fresh database that numbers from 1.
Future<void> store_conversation(fs::path a, fs::path b, fs::path c) {
  auto connection = ok(co_await MAIN_DB.acquire());
  ok(co_await chat_db::create_conversation(connection, std::nullopt, std::nullopt, std::nullopt));
  ok(co_await chat_db::create_thread(connection, 1, xmodels::TransientThread{}));
  ok(co_await chat_db::create_thread(connection, 1, xmodels::TransientThread{}));
  const std::optional<ai::api::Content> mixed = ai::api::content_from_parts(
      {file_part(a), ai::api::Link{xstd::SharedString("https://example.com"), xstd::SharedString("page")}});
  const std::optional<ai::api::Content> only_b = ai::api::content_from_parts({file_part(b)});
  const std::optional<ai::api::Content> only_c = ai::api::content_from_parts({file_part(c)});
  // The order of these inserts fixes the message ids the tests use: thread 1 gets messages 1 and
  // 2, thread 2 gets 3 and 4.
  ok(co_await chat_db::create_message(connection, 1, ai::api::Role::User, mixed));
  ok(co_await chat_db::create_message(connection, 1, ai::api::Role::Assistant, only_b));
  ok(co_await chat_db::create_message(connection, 2, ai::api::Role::User, only_c));
  ok(co_await chat_db::create_message(connection, 2, ai::api::Role::Assistant, std::nullopt));
}

// Conversation 1, open in a window: thread 1 with message 1 ([file a,
// link] stored, [file a, Base64, link] in memory, as a generated image is
// before it is saved) and message 2 ([file b]); thread 2 with message 3 ([file
// c]) and message 4 (no content).
struct OpenConversation {
  // The initializers run in the order the members are declared, so the three files exist on disk
  // before the window opens and before any message refers to them.
  explicit OpenConversation(ChatApp& f)
      : a(touch(files_dir() / "a.png")),
        b(touch(files_dir() / "b.png")),
        c(touch(files_dir() / "c.png")),
        state(testing::open_chat_window(f).state) {
    // The rows must be stored before the conversation is opened, since opening looks up
    // conversation 1.
    run(f, store_conversation(a, b, c));
    open_conversation(f, state, 1);
    // A failed reply has no content in memory.
    f.update([&](zuda::App& app) {
      // The image is inserted in memory alone, because a Base64File cannot be serialized into the
      // content column. Index 1 puts it between the two stored parts: [file, link] becomes [file,
      // Base64, link]. The std::get needs a content made of parts, which message 1 has.
      state.read(app).message_entity(1, 1, app)->update(app, [](Message& message, zuda::Context<Message>&) {
        auto& parts = std::get<ai::api::Content::Parts>(message.content->form());
        parts.insert(parts.begin() + 1, ai::api::Base64File{xstd::SharedString("QUJD")});
      });
      state.read(app).message_entity(2, 4, app)->update(
          app, [](Message& message, zuda::Context<Message>&) { message.content.reset(); });
    });
  }

  // Gives the list that the window itself holds for the thread, so a test can subscribe to it
  // before an operation and read it again afterwards.
  Messages messages_of(ChatApp& f, std::int64_t thread_id) const {
    return f.update([&](zuda::App& app) { return state.read(app).thread(thread_id, app)->message_vec_entity; });
  }
  Messages bookmarks(ChatApp& f) const {
    return f.update([&](zuda::App& app) { return state.read(app).bookmarked_message_vec_entity; });
  }

  // Declaration order matters here: the paths come before the window state because the constructor
  // creates them first.
  fs::path a, b, c;
  zuda::Entity<AIChatWindowState> state;
};

TEST(DeleteMessage, TheRowGoesThenExactlyTheFilePartsFile) {
  ChatApp f;
  OpenConversation open(f);
  const auto messages = open.messages_of(f, 1);
  // Counting starts after the setup, so the single notification expected below belongs to the
  // deletion.
  Notifications listed(f, messages.entity());
  // A lane follows its thread's list through the list's events alone.
  std::vector<std::size_t> removed_at;
  auto subscription = f.update([&](zuda::App& app) {
    return app.subscribe<MessageEvent>(messages.entity(), [&](const auto&, const MessageEvent& event, zuda::App&) {
      // The event carries the position the message had in the list and not its id. Message 1 was
      // first in thread 1, so the recorded index is 0.
      if (const auto* remove = std::get_if<MessageEvent::Remove>(&event.change)) removed_at.push_back(remove->index);
    });
  });
  f.update([&](zuda::App& app) { xai_chat::delete_message(1, 1, open.state, app); });
  EXPECT_THAT(ids_of(f, messages), ElementsAre(2));
  EXPECT_EQ(listed.count, 1);
  EXPECT_THAT(removed_at, ElementsAre(0u));
  // The file is removed some time after the call, so the app is served until it is gone. Failing
  // here ends the test, as the checks below depend on the finished deletion.
  ASSERT_TRUE(f.serve_until([&](zuda::App&) { return !fs::exists(open.a); }));
  // The rows are read once, without waiting. That works only if the row is deleted before its
  // file, so this line also checks the order of the two steps.
  EXPECT_THAT(run(f, stored("SELECT id FROM messages")), ElementsAre("2", "3", "4"));
  EXPECT_TRUE(fs::exists(open.b));
  EXPECT_TRUE(fs::exists(open.c));
  // Two entries left means that b.png and c.png are still there and that the Base64 part, which
  // has no file, neither removed nor left behind anything.
  EXPECT_EQ(std::distance(fs::directory_iterator(files_dir()), fs::directory_iterator()), 2);
}

TEST(DeleteMessage, AMessageWithoutContentOrWithItsFileGoneIsDeletedToo) {
  ChatApp f;
  OpenConversation open(f);
  // Message 2 now refers to a file that no longer exists; its row must still be deleted.
  fs::remove(open.b);
  const auto messages = open.messages_of(f, 2);
  Notifications listed(f, messages.entity());
  // Three deletions share one update, but the counter watches the list of thread 2. Only message 4
  // leaves that list, hence one notification although message 2 goes as well.
  f.update([&](zuda::App& app) {
    xai_chat::delete_message(2, 4, open.state, app);
    xai_chat::delete_message(1, 2, open.state, app);
    xai_chat::delete_message(1, 99, open.state, app);  // not there: nothing
  });
  EXPECT_THAT(ids_of(f, messages), ElementsAre(3));
  EXPECT_EQ(listed.count, 1);
  ASSERT_TRUE(f.serve_until_stored(reads("SELECT id FROM messages", {"1", "3"})));
}

TEST(DeleteThread, TheThreadLeavesThePanelsAreLaidOutAfreshAndItsFilesGoAfterTheRow) {
  ChatApp f;
  OpenConversation open(f);
  const auto [threads, group] = f.update([&](zuda::App& app) {
    const auto& window = open.state.read(app);
    // The group is set up for two panels first, so finding it empty afterwards shows that the
    // deletion reset it.
    window.threads_resizable_group.update(
        app, [](headless::resizable::ResizableGroup& group, auto&) { group.compute_count(2); });
    return std::pair{window.conversation_entity.read(app).thread_vec_entity, window.threads_resizable_group};
  });
  Notifications listed(f, threads.entity());
  f.update([&](zuda::App& app) { xai_chat::delete_thread(1, open.state, app); });
  EXPECT_EQ(listed.count, 1);
  f.update([&](zuda::App& app) {
    std::vector<std::int64_t> left;
    for (const auto& child : threads.entities(app)) left.push_back(child.read(app).id);
    EXPECT_THAT(left, ElementsAre(2));
    // Panels and sizes are both dropped, so no size measured for two threads is applied to the one
    // that remains.
    EXPECT_TRUE(group.read(app).state().panels.empty());
    EXPECT_TRUE(group.read(app).state().sizes.empty());
  });
  // Thread 1 owns both files, one through each of its messages. Waiting for both matters because
  // they need not vanish at the same moment.
  ASSERT_TRUE(f.serve_until([&](zuda::App&) { return !fs::exists(open.a) && !fs::exists(open.b); }));
  EXPECT_TRUE(fs::exists(open.c));
  // Both id lists are read in one query. The text "2/3,4" means that thread 2 is left with
  // messages 3 and 4, and that messages 1 and 2 went along with thread 1.
  EXPECT_THAT(run(f, stored("SELECT (SELECT group_concat(id) FROM threads) || '/' || (SELECT group_concat(id) FROM messages)")),
              ElementsAre("2/3,4"));
}

TEST(DeleteThread, AFailedDeleteKeepsTheFiles) {
  ChatApp f;
  OpenConversation open(f);
  // The trigger aborts any delete on threads, so the statement fails inside the database while the
  // rest of the operation runs as usual.
  run(f, execute({"CREATE TRIGGER refuse BEFORE DELETE ON threads BEGIN SELECT RAISE(ABORT, 'refused'); END"}));
  // The capture starts before the deletion so that its error cannot be missed.
  xlog::testing::LogCapture capture;
  f.update([&](zuda::App& app) { xai_chat::delete_thread(1, open.state, app); });
  // The logged error is the sign that the delete was tried and refused. Checking the files earlier
  // would prove nothing, as they would still exist while the work was pending.
  ASSERT_TRUE(f.serve_until([&](zuda::App&) { return !capture.messages(xlog::Level::Error).empty(); }));
  EXPECT_TRUE(fs::exists(open.a));
  EXPECT_TRUE(fs::exists(open.b));
}

TEST(Bookmarks, TheSameEntityGoesFirstWithOneAddEventAndTheFlagIsStored) {
  ChatApp f;
  OpenConversation open(f);
  auto bookmarks = open.bookmarks(f);
  f.update([&](zuda::App& app) {
    // A bookmark from another thread is already in the list. Without it, adding at the front and
    // adding at the end would look the same.
    bookmarks.add_entity_object(Message{.id = 77, .thread_id = 9, .is_pinned = true}, app);
  });
  std::vector<std::size_t> added;
  int removed = 0;
  auto subscription = f.update([&](zuda::App& app) {
    return app.subscribe<MessageEvent>(bookmarks.entity(), [&](const auto&, const MessageEvent& event, zuda::App&) {
      if (const auto* add = std::get_if<MessageEvent::Add>(&event.change)) added.push_back(add->index);
      if (std::holds_alternative<MessageEvent::Remove>(event.change)) ++removed;
    });
  });

  // The message is not bookmarked yet, so this call adds it. Index 0 puts it ahead of message 77.
  f.update([&](zuda::App& app) { xai_chat::change_bookmarked_message(2, 3, open.state, app); });
  EXPECT_THAT(added, ElementsAre(0u));
  f.update([&](zuda::App& app) {
    const auto entity = open.state.read(app).message_entity(2, 3, app);
    // Equal entity ids show that the drawer and the thread share one entity, so a change made
    // through either is seen by both.
    EXPECT_EQ(bookmarks.entities(app).front().entity_id(), entity->entity_id());
    EXPECT_EQ(entity->read(app).is_pinned, true);
  });
  // SQLite's quote turns the flag into text, so a set flag reads 1 and an absent one reads NULL
  // instead of an empty value.
  ASSERT_TRUE(f.serve_until_stored(reads("SELECT quote(is_pinned) FROM messages WHERE id = 3", {"1"})));

  // The same call on a bookmarked message takes the bookmark back, leaving the one that was there
  // before.
  f.update([&](zuda::App& app) { xai_chat::change_bookmarked_message(2, 3, open.state, app); });
  EXPECT_THAT(ids_of(f, bookmarks), ElementsAre(77));
  EXPECT_THAT(added, ElementsAre(0u));
  // Taking a bookmark back shortens the list without a Remove event. A listener that must notice
  // this cannot rely on Remove alone.
  EXPECT_EQ(removed, 0);
  ASSERT_TRUE(f.serve_until_stored(reads("SELECT quote(is_pinned) FROM messages WHERE id = 3", {"NULL"})));
}

// A deleted message, or every message of a deleted thread, leaves the
// bookmarks drawer too; the other bookmarks stay in their order.
TEST(Bookmarks, DeletingAMessageOrAThreadDropsItsBookmarks) {
  ChatApp f;
  OpenConversation open(f);
  const Messages bookmarks = open.bookmarks(f);
  const auto bookmarked_ids = [&] {
    return f.update([&](zuda::App& app) {
      std::vector<std::int64_t> ids;
      for (const auto& message : bookmarks.entities(app)) ids.push_back(message.read(app).id);
      return ids;
    });
  };
  f.update([&](zuda::App& app) {
    // Each new bookmark goes to the front, so adding 1, 2, 3 and 4 in turn yields 4, 3, 2, 1.
    for (const auto& [thread_id, message_id] : {std::pair{1, 1}, {1, 2}, {2, 3}, {2, 4}}) {
      xai_chat::change_bookmarked_message(thread_id, message_id, open.state, app);
    }
  });
  ASSERT_THAT(bookmarked_ids(), ElementsAre(4, 3, 2, 1));
  f.update([&](zuda::App& app) { xai_chat::delete_message(1, 2, open.state, app); });
  EXPECT_THAT(bookmarked_ids(), ElementsAre(4, 3, 1));
  // Messages 3 and 4 both belong to thread 2, so one call drops two bookmarks and leaves message 1
  // of the other thread.
  f.update([&](zuda::App& app) { xai_chat::delete_thread(2, open.state, app); });
  EXPECT_THAT(bookmarked_ids(), ElementsAre(1));
}

TEST(Bookmarks, RemovingFromTheDrawerWithTheConversationClosedStoresNull) {
  ChatApp f;
  OpenConversation open(f);
  // The flag is set directly in the database, so the NULL awaited at the end can come only from
  // the removal.
  run(f, execute({"UPDATE messages SET is_pinned = TRUE WHERE id = 1"}));
  auto bookmarks = open.bookmarks(f);
  f.update([&](zuda::App& app) {
    // These entries are entities of their own, as when the drawer lists messages whose
    // conversation is not open.
    bookmarks.add_entity_object(Message{.id = 1, .thread_id = 1, .is_pinned = true}, app);
    bookmarks.add_entity_object(Message{.id = 5, .thread_id = 7, .is_pinned = true}, app);
    // The conversation closes: another one is being started.
    auto conversation = open.state.read(app).conversation_entity;
    auto threads = conversation.read(app).thread_vec_entity;
    // With id 0 and no threads left, message 1 can no longer be found through the open
    // conversation, and the removal has to work from the ids it is given.
    conversation.update(app, [](xmodels::Conversation& c, zuda::Context<xmodels::Conversation>&) { c.id = 0; });
    threads.clear(app);
  });
  f.update([&](zuda::App& app) { xai_chat::delete_bookmarked_message(1, 1, open.state, app); });
  EXPECT_THAT(ids_of(f, bookmarks), ElementsAre(5));
  ASSERT_TRUE(f.serve_until_stored(reads("SELECT quote(is_pinned) FROM messages WHERE id = 1", {"NULL"})));
}

TEST(Bookmarks, RemovingFromTheDrawerClearsTheOpenMessage) {
  ChatApp f;
  OpenConversation open(f);
  f.update([&](zuda::App& app) { xai_chat::change_bookmarked_message(1, 2, open.state, app); });
  // Waiting for the stored 1 matters: the column starts as NULL, so the last check could otherwise
  // pass before anything had been written.
  ASSERT_TRUE(f.serve_until_stored(reads("SELECT quote(is_pinned) FROM messages WHERE id = 2", {"1"})));
  f.update([&](zuda::App& app) { xai_chat::delete_bookmarked_message(1, 2, open.state, app); });
  EXPECT_TRUE(ids_of(f, open.bookmarks(f)).empty());
  f.update([&](zuda::App& app) {
    // Unlike the stored NULL, the flag in memory becomes false.
    EXPECT_EQ(open.state.read(app).message_entity(1, 2, app)->read(app).is_pinned, false);
  });
  ASSERT_TRUE(f.serve_until_stored(reads("SELECT quote(is_pinned) FROM messages WHERE id = 2", {"NULL"})));
}

// Whether the stored content of message `id` holds every one of `pieces`.
Future<bool> stored_content_holds(std::int64_t id, std::vector<std::string> pieces) {
  const std::vector<std::string> rows = co_await stored("SELECT content FROM messages WHERE id = " + std::to_string(id));
  // A missing row counts as not holding the pieces, so a caller that waits simply goes on waiting.
  if (rows.size() != 1) co_return false;
  for (const std::string& piece : pieces) {
    // Searching for substrings leaves the JSON layout of the content and the full path of the file
    // out of the check.
    if (rows.front().find(piece) == std::string::npos) co_return false;
  }
  co_return true;
}

// The edit drawer's save on [text, file, text]: both texts change, the file
// stays, the content is stored and no message is added; a message that has
// left its thread changes nothing.
TEST(SaveMessageTexts, TheTextPartsChangeTheFileStaysAndTheContentIsStored) {
  ChatApp f;
  OpenConversation open(f);
  // The three parts are set in memory while the row still holds the file alone. Finding the new
  // texts in the database therefore proves that the whole content was written.
  f.update([&](zuda::App& app) {
    open.state.read(app).message_entity(2, 3, app)->update(app, [&](Message& message, zuda::Context<Message>&) {
      message.content = ai::api::content_from_parts(
          {ai::api::Text{xstd::SharedString("one")}, file_part(open.c), ai::api::Text{xstd::SharedString("two")}});
    });
  });
  // The numbers are positions among all the parts, not among the texts: the file sits at 1, so the
  // second text is 2.
  const std::vector<std::pair<std::size_t, xstd::SharedString>> texts{{0, xstd::SharedString("uno")},
                                                                      {2, xstd::SharedString("dos")}};
  EXPECT_TRUE(f.update([&](zuda::App& app) { return xai_chat::save_message_texts(2, 3, texts, open.state, app); }));
  f.update([&](zuda::App& app) {
    const Message& saved = open.state.read(app).message_entity(2, 3, app)->read(app);
    const auto& parts = std::get<ai::api::Content::Parts>(saved.content->form());
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(std::get<ai::api::Text>(parts[0]).text, "uno");
    EXPECT_TRUE(std::holds_alternative<ai::api::File>(parts[1]));
    EXPECT_EQ(std::get<ai::api::Text>(parts[2]).text, "dos");
  });
  ASSERT_TRUE(f.serve_until_stored([] { return stored_content_holds(3, {"uno", "dos", "c.png"}); }));
  EXPECT_THAT(ids_of(f, open.messages_of(f, 2)), ElementsAre(3, 4));

  f.update([&](zuda::App& app) { xai_chat::delete_message(2, 3, open.state, app); });
  // The thread is still open but message 3 has left it, so the save reports false.
  EXPECT_FALSE(f.update([&](zuda::App& app) { return xai_chat::save_message_texts(2, 3, texts, open.state, app); }));
}

}  // namespace
}  // namespace lomira_ai_chat::tests
