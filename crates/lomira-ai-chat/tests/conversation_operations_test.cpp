/*
 * Checks that changes to conversations reach three places: the sidebar list in memory, the
 * database row and the files on disk. The tests share a pattern: fill the database, open a window
 * on it, call an operation inside an update, check memory at once, then serve the loop until the
 * background write shows in the database, the log or the files. Memory is checked before the loop
 * is served because it must not wait for the write. Failures are provoked with SQL triggers that
 * refuse the statement.
 */
#include "lomira_ai_chat/xai_chat/conversation_operations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lomira_ai_chat/ai_chat/ai_chat_sidebar/ai_chat_sidebar.h"
#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_db/message.h"
#include "lomira_ai_chat/chat_db/thread.h"
#include "operations_support.h"
#include "xlog/testing/log_capture.h"

namespace lomira_ai_chat::tests {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using chat_db::MAIN_DB;
using xmodels::ConversationPreview;
using xmodels::Message;

using Previews = zuda::model::VecEntity<ConversationPreview>;

// A window state whose sidebar lists the stored conversations `ids`, the
// first of them open.
struct Window {
  // The ids must be the numbers 1 to n in some order, and at least one, because the rows are
  // numbered by the database and the first id is opened. With {2, 1, 3} the rows 1, 2 and 3 are
  // stored, the sidebar lists 2, 1, 3 and conversation 2 is open.
  Window(ChatApp& f, std::vector<std::int64_t> ids) : state(make(f, std::move(ids))) {}

  static zuda::Entity<AIChatWindowState> make(ChatApp& f, std::vector<std::int64_t> ids) {
    // Only the count is captured, as the ids themselves are still needed below for the list.
    run(f, call_owned([count = ids.size()]() -> Future<void> {
      auto connection = ok(co_await MAIN_DB.acquire());
      for (std::size_t i = 0; i < count; ++i) {
        ok(co_await chat_db::create_conversation(connection, std::nullopt, std::nullopt, std::nullopt));
      }
    }));
    auto made = testing::open_chat_window(f).state;
    return f.update([&](zuda::App& app) {
      const auto& window = made.read(app);
      auto previews = window.conversation_preview_vec_entity;
      for (const auto id : ids) previews.add_entity_object(ConversationPreview{.id = id}, app);
      // Only the id of the open conversation is set; its threads and flags are not loaded from the
      // row.
      window.conversation_entity.update(
          app, [&](xmodels::Conversation& open, zuda::Context<xmodels::Conversation>&) { open.id = ids.front(); });
      return made;
    });
  }

  Previews previews(ChatApp& f) const {
    return f.update([&](zuda::App& app) { return state.read(app).conversation_preview_vec_entity; });
  }
  // The id must be in the list, since the result of the search is dereferenced without a check.
  const ConversationPreview& preview(zuda::App& app, std::int64_t id) const {
    return *state.read(app).conversation_preview_vec_entity.entity_object(
        app, [&](const ConversationPreview& p) { return p.id == id; });
  }

  zuda::Entity<AIChatWindowState> state;
};

// One switch of a conversation, with the operation that changes it and the two places where the
// change must show: a column of the row and a field of the sidebar entry.
struct FlagCase {
  std::string_view label;
  std::string_view column;
  // A plain function pointer, so the table's lambdas cannot capture. The star ignores the bool
  // because its operation toggles; it fits the same on-then-off sequence since the flag starts
  // unset.
  void (*change)(std::int64_t, const zuda::Entity<AIChatWindowState>&, bool, zuda::App&);
  std::optional<bool> ConversationPreview::*preview_flag;
};

TEST(ConversationFlags, MemoryAndTheListChangeAtOnceAndTheRowFollows) {
  const FlagCase cases[] = {
      {"star", "is_pinned",
       [](std::int64_t id, const zuda::Entity<AIChatWindowState>& state, bool, zuda::App& app) {
         xai_chat::change_conversation_is_pinned(id, state, app);
       },
       &ConversationPreview::is_pinned},
      {"temporary", "is_temporary",
       [](std::int64_t id, const zuda::Entity<AIChatWindowState>& state, bool value, zuda::App& app) {
         xai_chat::update_conversation_is_temporary(id, value, state, app);
       },
       &ConversationPreview::is_temporary},
      {"web search", "is_web_search_enabled",
       [](std::int64_t id, const zuda::Entity<AIChatWindowState>& state, bool value, zuda::App& app) {
         xai_chat::update_conversation_is_web_search_enabled(id, value, state, app);
       },
       &ConversationPreview::is_web_search_enabled},
  };
  // One database per process: each case changes a conversation of its own.
  ChatApp f;
  Window window(f, {1, 2, 3});
  // Counting begins after the window is filled, so the entries added during setup are not in the
  // count.
  Notifications listed(f, window.previews(f).entity());
  std::int64_t id = 0;
  int notified = 0;
  for (const auto& c : cases) {
    ++id;
    // quote() turns the stored value into text, which makes a NULL comparable: on reads as 1, and
    // off reads as NULL, not as 0.
    const std::string sql =
        fmt::format("SELECT quote(\"{}\") FROM conversations WHERE id = {}", c.column, id);

    f.update([&](zuda::App& app) { c.change(id, window.state, true, app); });
    // The loop has not been served for the write yet, so a count that has already risen shows that
    // the list does not wait for the database.
    EXPECT_EQ(listed.count, ++notified) << c.label;
    f.update([&](zuda::App& app) { EXPECT_EQ(window.preview(app, id).*c.preview_flag, true) << c.label; });
    // The row must have taken the first value before the switch goes back; otherwise the second
    // wait could be met by the NULL the row started with.
    ASSERT_TRUE(f.serve_until_stored(reads(sql, {"1"}))) << c.label;

    f.update([&](zuda::App& app) { c.change(id, window.state, false, app); });
    EXPECT_EQ(listed.count, ++notified) << c.label;
    f.update([&](zuda::App& app) { EXPECT_EQ(window.preview(app, id).*c.preview_flag, false) << c.label; });
    ASSERT_TRUE(f.serve_until_stored(reads(sql, {"NULL"}))) << c.label;
  }
}

// Conversation 1 is both listed and open, so each switch has to change the sidebar entry and the
// open conversation. The two calls take effect in one update.
TEST(ConversationFlags, TheSwitchesReachTheOpenConversationAndAStarWithoutEntryDoesNothing) {
  ChatApp f;
  Window window(f, {1});
  Notifications listed(f, window.previews(f).entity());
  f.update([&](zuda::App& app) {
    xai_chat::update_conversation_is_temporary(1, true, window.state, app);
    xai_chat::update_conversation_is_web_search_enabled(1, true, window.state, app);
    xai_chat::change_conversation_is_pinned(5, window.state, app);  // no entry: nothing at all
  });
  f.update([&](zuda::App& app) {
    const auto& open = window.state.read(app).conversation_entity.read(app);
    EXPECT_TRUE(open.is_temporary);
    EXPECT_TRUE(open.is_web_search_enabled);
  });
  EXPECT_EQ(listed.count, 1);  // both switches in one update: one notification
  // The two switches read as 1 and 1, and is_pinned is still NULL, which gives 11NULL in the only
  // row.
  ASSERT_TRUE(f.serve_until_stored(
      reads("SELECT quote(is_temporary) || quote(is_web_search_enabled) || quote(is_pinned) FROM conversations",
            {"11NULL"})));
}

// Records what the row holds when the lane of `key` reaches it.
// What a write lane saw of the row, read by the test on the main thread.
struct SeenRow {
  std::mutex lock;
  // Empty until the lane has reached the look at the row, which is how the test knows when to stop
  // waiting.
  std::optional<std::vector<std::string>> rows;  // guarded by lock

  std::optional<std::vector<std::string>> get() {
    const std::lock_guard guard(lock);
    return rows;
  }
};

// The shared pointer keeps the result alive for as long as the lane needs it. The lock is taken
// only after the query has finished, so it is never held while the coroutine is suspended.
Future<xstd::Result<void>> look_at_row(std::shared_ptr<SeenRow> seen) {
  auto rows = co_await stored("SELECT quote(is_pinned) FROM conversations WHERE id = 1");
  const std::lock_guard guard(seen->lock);
  seen->rows = std::move(rows);
  co_return xstd::Result<void>();
}

// The flag starts unset and is toggled 20 times, an even number, so it must end as off: false in
// memory and NULL in the row. The look at the row is submitted under the same subject and id as
// the writes, so it runs after them and sees the last value.
TEST(ConversationFlags, QuickTogglesEndWithTheRowEqualToMemory) {
  ChatApp f;
  Window window(f, {1});
  auto seen = std::make_shared<SeenRow>();
  f.update([&](zuda::App& app) {
    for (int i = 0; i < 20; ++i) xai_chat::change_conversation_is_pinned(1, window.state, app);
    // Behind every write of the flag, in the same lane.
    window.state.read(app).write_lanes.submit({chat_db::WriteSubject::ConversationIsPinned, 1},
                                              [seen] { return look_at_row(seen); });
  });
  ASSERT_TRUE(f.serve_until([&](zuda::App&) { return seen->get().has_value(); }));
  f.update([&](zuda::App& app) { EXPECT_EQ(window.preview(app, 1).is_pinned, false); });
  EXPECT_THAT(seen->get().value_or(std::vector<std::string>{}), ElementsAre("NULL"));
}

TEST(ConversationFlags, AFailedWriteIsLoggedOnceWithTheOperationAndMemoryStays) {
  ChatApp f;
  Window window(f, {1});
  // The trigger is made after the window, whose setup needs the table, and from then on makes
  // every update of a conversation fail.
  run(f, execute({"CREATE TRIGGER refuse BEFORE UPDATE ON conversations BEGIN SELECT RAISE(ABORT, 'refused'); END"}));
  xlog::testing::LogCapture capture;
  f.update([&](zuda::App& app) { xai_chat::change_conversation_is_pinned(1, window.state, app); });
  ASSERT_TRUE(f.serve_until([&](zuda::App&) { return !capture.messages(xlog::Level::Error).empty(); }));
  std::vector<xlog::testing::CapturedRecord> errors;
  // The full records are needed here because the source file is checked as well as the text.
  for (const auto& record : capture.records()) {
    if (record.level == xlog::Level::Error) errors.push_back(record);
  }
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0].file.value_or(""), EndsWith("conversation_operations.cpp"));
  EXPECT_THAT(errors[0].message, ::testing::HasSubstr("refused"));
  // The star stays on in the sidebar although the row refused it: a failed write is not rolled
  // back in memory.
  f.update([&](zuda::App& app) { EXPECT_EQ(window.preview(app, 1).is_pinned, true); });
}

// Conversation 1: three threads, each with a message naming a stored file,
// one of them also a file outside the files folder; conversation 2: one
// thread with one stored file. Ids: threads 1-3 and 4; messages 1-3 and 4.
struct StoredFiles {
  std::vector<fs::path> of_first;
  fs::path outside;
  fs::path of_second;
};

// The order of creation fixes the ids that the tests rely on. Threads 1 to 3 go to conversation 1
// and thread 4 to conversation 2; each thread then gets one message, in the same order, so message
// and thread ids agree.
StoredFiles store_two_conversations(ChatApp& f) {
  StoredFiles files;
  for (int i = 1; i <= 3; ++i) files.of_first.push_back(touch(files_dir() / fmt::format("first-{}.png", i)));
  files.outside = touch(f.home.temp.path() / "outside.png");
  files.of_second = touch(files_dir() / "second.png");
  run(f, call_owned([&]() -> Future<void> {
    auto connection = ok(co_await MAIN_DB.acquire());
    const xmodels::TransientThread blank;
    for (int thread = 1; thread <= 3; ++thread) ok(co_await chat_db::create_thread(connection, 1, blank));
    ok(co_await chat_db::create_thread(connection, 2, blank));
    for (int thread = 1; thread <= 3; ++thread) {
      ai::api::Content::Parts parts{ai::api::Text{xstd::SharedString("see")}, file_part(files.of_first[thread - 1])};
      // Only message 2 names the outside file, next to its stored one, so deleting conversation 1
      // comes across a path that it has to leave alone.
      if (thread == 2) parts.push_back(file_part(files.outside));
      const std::optional<ai::api::Content> content = ai::api::content_from_parts(std::move(parts));
      ok(co_await chat_db::create_message(connection, thread, ai::api::Role::User, content));
    }
    const std::optional<ai::api::Content> other = ai::api::content_from_parts({file_part(files.of_second)});
    ok(co_await chat_db::create_message(connection, 4, ai::api::Role::User, other));
  }));
  return files;
}

// Bookmarks of messages 1, 2 (conversation 1) and 4 (conversation 2).
void bookmark(ChatApp& f, const Window& window) {
  f.update([&](zuda::App& app) {
    auto bookmarks = window.state.read(app).bookmarked_message_vec_entity;
    for (const auto& [id, thread] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{4, 4}}) {
      bookmarks.add_entity_object(Message{.id = id, .thread_id = thread, .is_pinned = true}, app);
    }
  });
}

// The entry leaves the list within the call; the rest follows in the background. The files go
// last, so the test waits for them and can then check bookmarks and rows without waiting again.
TEST(DeleteConversation, ThePreviewGoesAtOnceThenBookmarksRowsAndFiles) {
  ChatApp f;
  Window window(f, {1, 2});
  const auto files = store_two_conversations(f);
  bookmark(f, window);
  const auto bookmarks = f.update([&](zuda::App& app) { return window.state.read(app).bookmarked_message_vec_entity; });
  Notifications listed(f, window.previews(f).entity());
  Notifications bookmarked(f, bookmarks.entity());

  f.update([&](zuda::App& app) { xai_chat::delete_conversation(1, window.state, app); });
  EXPECT_EQ(listed.count, 1);
  f.update([&](zuda::App& app) {
    std::vector<std::int64_t> left;
    for (const auto& child : window.state.read(app).conversation_preview_vec_entity.entities(app)) {
      left.push_back(child.read(app).id);
    }
    EXPECT_THAT(left, ElementsAre(2));
  });

  ASSERT_TRUE(f.serve_until([&](zuda::App&) {
    return std::none_of(files.of_first.begin(), files.of_first.end(), [](const fs::path& p) { return fs::exists(p); });
  }));
  // Bookmarks 1 and 2 belonged to threads of the deleted conversation; 4 belongs to the other one.
  EXPECT_THAT(ids_of(f, bookmarks), ElementsAre(4));
  // The bookmarks list shrinks without notifying its observers.
  EXPECT_EQ(bookmarked.count, 0);
  EXPECT_TRUE(fs::exists(files.outside));
  EXPECT_TRUE(fs::exists(files.of_second));
  // One line with the ids left in each table: conversation 2, thread 4 and message 4. The threads
  // and messages of conversation 1 must be gone with its row.
  EXPECT_THAT(run(f, stored("SELECT (SELECT group_concat(id) FROM conversations) || '/' || "
                            "(SELECT group_concat(id) FROM threads) || '/' || (SELECT group_concat(id) FROM messages)")),
              ElementsAre("2/4/4"));
  // The open conversation is the caller's business.
  f.update([&](zuda::App& app) { EXPECT_EQ(window.state.read(app).conversation_entity.read(app).id, 1); });
}

// Files may go only once the rows are deleted; otherwise a refused delete would leave messages
// that name missing files.
TEST(DeleteConversation, AFailedDeleteKeepsEveryFileAndRow) {
  ChatApp f;
  Window window(f, {1, 2});
  const auto files = store_two_conversations(f);
  run(f, execute({"CREATE TRIGGER refuse BEFORE DELETE ON conversations BEGIN SELECT RAISE(ABORT, 'refused'); END"}));
  xlog::testing::LogCapture capture;
  f.update([&](zuda::App& app) { xai_chat::delete_conversation(1, window.state, app); });
  ASSERT_TRUE(f.serve_until([&](zuda::App&) { return !capture.messages(xlog::Level::Error).empty(); }));
  EXPECT_THAT(capture.messages(xlog::Level::Error), ElementsAre(::testing::HasSubstr("refused")));
  for (const auto& path : files.of_first) EXPECT_TRUE(fs::exists(path)) << path;
  // Three messages of conversation 1 and one of conversation 2 are all still stored.
  EXPECT_THAT(run(f, stored("SELECT count(*) FROM messages")), ElementsAre("4"));
}

// Each of the 1200 messages names a file of its own, so a message passed over while the paths are
// gathered would leave its file behind and the wait would fail.
TEST(DeleteConversation, AThreadOfMoreMessagesThanTheReadLosesAllItsFiles) {
  ChatApp f;
  Window window(f, {1});
  constexpr int kMessages = 1200;
  std::vector<fs::path> paths;
  for (int i = 0; i < kMessages; ++i) paths.push_back(touch(files_dir() / fmt::format("{}.png", i)));
  run(f, call_owned([&]() -> Future<void> {
    // A single transaction holds the thread and all the messages, which spares a commit per
    // insert; it has to be committed before the deletion can see them.
    auto transaction = ok(co_await MAIN_DB.begin());
    ok(co_await chat_db::create_thread(transaction, 1, xmodels::TransientThread{}));
    for (const auto& path : paths) {
      const std::optional<ai::api::Content> content = ai::api::content_from_parts({file_part(path)});
      ok(co_await chat_db::create_message(transaction, 1, ai::api::Role::User, content));
    }
    ok(co_await std::move(transaction).commit());
  }));
  f.update([&](zuda::App& app) { xai_chat::delete_conversation(1, window.state, app); });
  ASSERT_TRUE(f.serve_until(
      [&](zuda::App&) { return std::none_of(paths.begin(), paths.end(), [](const fs::path& p) { return fs::exists(p); }); }));
}

TEST(DeleteTemporaryConversations, TheMarkedOnesLeaveTheSidebarAndTheDatabase) {
  ChatApp f;
  Window window(f, {2, 1, 3});
  // The mark is set only in the database and the sidebar entries are not told, so the ids to
  // delete have to come from the rows.
  run(f, execute({"UPDATE conversations SET is_temporary = TRUE WHERE id IN (1, 3)"}));
  xlog::testing::LogCapture capture;
  f.update([&](zuda::App& app) { xai_chat::delete_temporary_conversations(window.state, app); });
  ASSERT_TRUE(f.serve_until_stored(reads("SELECT id FROM conversations", {"2"})));
  f.update([&](zuda::App& app) {
    std::vector<std::int64_t> left;
    for (const auto& child : window.state.read(app).conversation_preview_vec_entity.entities(app)) {
      left.push_back(child.read(app).id);
    }
    EXPECT_THAT(left, ElementsAre(2));
  });
  // The order of the two ids is not fixed, so both are accepted.
  EXPECT_THAT(capture.messages(), ::testing::Contains(::testing::MatchesRegex("temporary_conversation_ids=\\[(3, 1|1, 3)\\]")));
}

TEST(DeleteTemporaryConversations, ATemporaryOneOpenedFromTheSidebarStaysUntilTheUserLeavesIt) {
  ChatApp f;
  Window window(f, {1, 2});
  run(f, execute({"UPDATE conversations SET is_temporary = TRUE WHERE id = 2",
                  "INSERT INTO threads (conversation_id) VALUES (2)",
                  R"(INSERT INTO messages (thread_id, role, content) VALUES (1, 'User', '"temp A"'))"}));
  // The SQL above went past memory, so the sidebar entry is marked by hand to agree with its row.
  f.update([&](zuda::App& app) {
    window.state.read(app).conversation_preview_vec_entity.entity(app, [](const auto& p) { return p.id == 2; })
        ->update(app, [](ConversationPreview& entry, auto&) { entry.is_temporary = true; });
  });
  const auto listed = [&] {
    return f.update([&](zuda::App& app) {
      std::vector<std::int64_t> ids;
      for (const auto& child : window.state.read(app).conversation_preview_vec_entity.entities(app)) {
        ids.push_back(child.read(app).id);
      }
      return ids;
    });
  };
  xlog::testing::LogCapture capture;
  // Counts the deletion passes so far, by the debug line that each writes with the ids it read.
  const auto deletions_read = [&] {
    return std::ranges::count_if(capture.messages(xlog::Level::Debug), [](const std::string& line) {
      return line.starts_with("temporary_conversation_ids=");
    });
  };

  f.update([&](zuda::App& app) { ai_chat::ai_chat_sidebar::open_conversation(2, window.state, app); });
  // Both conditions are needed. Without the deletion pass, finding conversation 2 still listed
  // would prove nothing; without the tab, its threads might not be loaded yet.
  ASSERT_TRUE(f.serve_until([&](zuda::App& app) {
    return deletions_read() == 1 &&
           window.state.read(app).content_tab.read(app).value == xai_chat::AIChatContentTab::Conversation;
  }));
  EXPECT_THAT(listed(), ElementsAre(1, 2));
  f.update([&](zuda::App& app) {
    const xmodels::Conversation& open = window.state.read(app).conversation_entity.read(app);
    EXPECT_EQ(open.id, 2);
    EXPECT_TRUE(open.is_temporary) << "it opens as what it is";
    const auto threads = open.thread_vec_entity.entities(app);
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.front().read(app).message_vec_entity.entities(app).size(), 1u);
  });

  // Leaving it for another conversation deletes it.
  f.update([&](zuda::App& app) { ai_chat::ai_chat_sidebar::open_conversation(1, window.state, app); });
  // Conversation 1 carries no mark, so it stays while 2 is deleted.
  ASSERT_TRUE(f.serve_until_stored(reads("SELECT id FROM conversations", {"1"})));
  EXPECT_THAT(listed(), ElementsAre(1));
}

}  // namespace
}  // namespace lomira_ai_chat::tests
