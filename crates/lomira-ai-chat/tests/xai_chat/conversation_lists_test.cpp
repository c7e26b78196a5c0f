/*
 * Fills the window's lists of previews, bookmarks and threads from conversations that store_listed
 * has put in the database, and checks what the window then shows. Each read is started inside
 * f.update, finish drives the returned task to its end, and the entities in the window state are
 * inspected afterwards. A conversation has to be stored and the previews listed before it can be
 * opened, since an id missing from the previews opens nothing. The later tests overlap openings
 * with a send and with replies that are still streaming, to check both what is shown and what
 * carries on out of view.
 */
#include "lomira_ai_chat/xai_chat/conversation_lists.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lifecycle_support.h"
#include "lomira_ai_chat/chat_db/message.h"
#include "xlog/testing/log_capture.h"

namespace lomira_ai_chat::tests {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using xmodels::ConversationPreview;
using xmodels::Thread;

using Lists = Replies;

TEST_F(Lists, TheWindowsListsAreReplacedInOneAnnouncedSweep) {
  // The temporary conversation is stored between the first and second listed ones, so leaving it
  // out must close a gap in the middle of the list.
  const auto first = run(f, store_listed(1, 2, false, true));
  run(f, store_listed(0, 0, true));  // temporary: not listed
  const auto second = run(f, store_listed(1, 1, false, true));
  const auto third = run(f, store_listed(0, 0));
  const auto previews = f.update([&](zuda::App& app) { return state.read(app).conversation_preview_vec_entity; });
  const auto bookmarks = f.update([&](zuda::App& app) { return state.read(app).bookmarked_message_vec_entity; });
  // Both logs are attached before either read starts, so that the clear is recorded as well as the
  // adds.
  ListLog<ConversationPreview> preview_log(f, previews);
  ListLog<Message> bookmark_log(f, bookmarks);
  xlog::testing::LogCapture log;

  ok(finish(f, f.update([&](zuda::App& app) { return xai_chat::read_conversation_preview_vec_entity(state, app); })));
  ok(finish(f, f.update([&](zuda::App& app) { return xai_chat::read_bookmarked_message_vec_entity(state, app); })));

  // A single notified after the last add means observers are told once about the finished list,
  // not once for the clear and again for each of the three adds.
  EXPECT_THAT(preview_log.lines, ElementsAre("clear", "add 0", "add 1", "add 2", "notified"));
  EXPECT_THAT(bookmark_log.lines, ElementsAre("clear", "add 0", "add 1", "notified"));
  f.update([&](zuda::App& app) {
    // Previews run from the newest conversation to the oldest, while the bookmarks checked below
    // keep the order in which they were stored.
    std::vector<std::int64_t> ids;
    for (const auto& preview : previews.entities(app)) ids.push_back(preview.read(app).id);
    EXPECT_THAT(ids, ElementsAre(third.id, second.id, first.id));
    std::vector<std::int64_t> threads;
    for (const auto& message : bookmarks.entities(app)) threads.push_back(message.read(app).thread_id);
    EXPECT_THAT(threads, ElementsAre(first.threads[0], second.threads[0]));
  });
  EXPECT_THAT(log.messages(xlog::Level::Debug),
              Contains("read_conversation_preview_vec_entity, conversation_previews.len=3"));
  EXPECT_THAT(log.messages(xlog::Level::Debug), Contains("read_bookmarked_message_vec_entity, pinned_messages.len=2"));
}

TEST_F(Lists, OpeningAConversationShowsTenOfItsThreadsAsNewEntities) {
  const auto stored = run(f, store_listed(12, 1));
  list_previews(*this);
  const auto open_it = [&] {
    ok(finish(f, f.update([&](zuda::App& app) {
      // The group is given a count of two before each opening. The sizes are expected to be empty
      // afterwards, so a layout from the conversation shown before must not carry over.
      state.read(app).threads_resizable_group.update(
          app, [](headless::resizable::ResizableGroup& group, auto&) { group.compute_count(2); });
      return xai_chat::read_conversation_thread_vec_entity(stored.id, state, app);
    })));
  };
  xlog::testing::LogCapture log;
  open_it();
  const auto before = f.update([&](zuda::App& app) {
    return state.read(app).conversation_entity.read(app).thread_vec_entity.entities(app).front();
  });
  // Twelve threads are stored and the first ten are shown in stored order; the last two are left
  // out.
  EXPECT_EQ(thread_ids_shown(*this),
            std::vector<std::int64_t>(stored.threads.begin(), stored.threads.begin() + 10));
  EXPECT_THAT(log.messages(xlog::Level::Debug), Contains("read_conversation_thread_vec_entity, threads.len=10"));
  f.update([&](zuda::App& app) {
    const auto& open = state.read(app).conversation_entity.read(app);
    EXPECT_EQ(open.id, stored.id);
    EXPECT_FALSE(open.provider_id.has_value());
    EXPECT_TRUE(open.is_web_search_enabled);
    EXPECT_FALSE(open.is_temporary);
    EXPECT_THAT(state.read(app).threads_resizable_group.read(app).state().sizes, IsEmpty());
    EXPECT_THAT(open.thread_vec_entity.entities(app).front().read(app).message_vec_entity.entities(app).size(), 1u);
  });

  // Opening it again makes new entities: the old ones are no longer listed.
  open_it();
  // The stored thread id stays the same while the entity id changes, so a handle kept across a
  // reopening refers to a thread entity that is no longer in the list.
  f.update([&](zuda::App& app) {
    const auto threads = state.read(app).conversation_entity.read(app).thread_vec_entity.entities(app);
    ASSERT_EQ(threads.size(), 10u);
    EXPECT_NE(threads.front().entity_id(), before.entity_id());
    EXPECT_EQ(threads.front().read(app).id, before.read(app).id);
  });

  // A conversation the sidebar does not list opens nothing.
  ok(finish(f,
            f.update([&](zuda::App& app) { return xai_chat::read_conversation_thread_vec_entity(999, state, app); })));
  // The ten threads of the last good opening remain: an unknown id leaves the view alone instead
  // of emptying it.
  EXPECT_EQ(thread_ids_shown(*this).size(), 10u);
}

TEST_F(Lists, OfTwoQuickOpeningsTheLastOneShowsAndNothingIsSentWhileTheyLoad) {
  const auto shown_first = run(f, store_listed(1, 0));
  // Three threads of 300 messages make 900 rows to read against B's two, which gives A's read a
  // good chance to end last although it starts first.
  const auto a = run(f, store_listed(3, 300));
  const auto b = run(f, store_listed(1, 2));
  list_previews(*this);
  open_listed(*this, shown_first.id);
  ASSERT_EQ(thread_ids_shown(*this), shown_first.threads);

  // A, then B, before either read has ended; a send in between.
  auto opening_a =
      f.update([&](zuda::App& app) { return xai_chat::read_conversation_thread_vec_entity(a.id, state, app); });
  // Neither opening is finished yet. Starting one already empties the shown threads, so the send
  // below meets a conversation without threads and is refused.
  auto opening_b =
      f.update([&](zuda::App& app) { return xai_chat::read_conversation_thread_vec_entity(b.id, state, app); });
  EXPECT_THAT(thread_ids_shown(*this), IsEmpty());
  type("Where does this go?");
  send();
  EXPECT_THAT(toasts(), ElementsAre("Unable to proceed with empty conversation threads"));
  f.update([&](zuda::App& app) {
    EXPECT_EQ(state.read(app).transient_conversation_entity.read(app).message_content,
              xstd::SharedString("Where does this go?"));
  });

  // A's read is awaited first: whenever it lands, its threads never show.
  ok(finish(f, std::move(opening_a)));
  // Compared with A's threads rather than with an empty list, because B's read may already have
  // landed while A's was being served.
  EXPECT_NE(thread_ids_shown(*this), a.threads);
  ok(finish(f, std::move(opening_b)));
  EXPECT_EQ(thread_ids_shown(*this), b.threads);
  // Nothing was stored by the refused send: only the fixture's messages.
  EXPECT_THAT(run(f, stored("SELECT count(*) FROM messages")), ElementsAre(std::to_string(3 * 300 + 2)));
}

TEST_F(Lists, RepliesUnderWayGoOnInViewWhenTheirConversationOpensAgainAndStopReachesThem) {
  const auto threads = open({lm_studio()});
  const auto thread = threads.front();
  const auto conversation_id = f.update([&](zuda::App& app) { return state.read(app).conversation_entity.read(app).id; });
  const auto other = run(f, store_listed(1, 0));
  list_previews(*this);
  // Both replies use the same route and wait on this one gate, so opening it releases each stream
  // that is still connected. The stop must come first.
  Gate rest;
  server.route("POST", "/v1/chat/completions",
               Reply::stream(200, "text/event-stream")
                   .chunk(completion_event("Hel"))
                   .hold_until(rest)
                   .chunk(completion_event("lo") + kCompletionDone));
  // Two replies, each held after its first item.
  type("First");
  send();
  type("Second");
  send();
  ASSERT_TRUE(f.serve_until([&](zuda::App& app) {
    // Each send adds a user message and its reply, so four messages put the replies at indexes 1
    // and 3.
    const auto shown = messages(app, thread);
    return shown.size() == 4 && stored_json(shown[1].content) == R"("Hel")" && stored_json(shown[3].content) == R"("Hel")";
  }));
  const auto shown = messages(thread);
  const auto asked = shown[0].id;
  const auto first = shown[1].id;
  const auto second = shown[3].id;
  // A bookmark taken away from the drawer while the conversation is closed.
  f.update([&](zuda::App& app) { xai_chat::change_bookmarked_message(thread, asked, state, app); });

  open_listed(*this, other.id);
  // The thread is out of view at this point, so the removed bookmark has to reach the shown
  // message through the reopening that follows.
  f.update([&](zuda::App& app) { xai_chat::delete_bookmarked_message(thread, asked, state, app); });
  open_listed(*this, conversation_id);
  f.update([&](zuda::App& app) {
    for (const auto reply : {first, second}) {
      // The reopening made new entities, yet each must carry the live status and the text received
      // so far, and its task must still be found under the same message id.
      const auto shown_reply = message(app, thread, reply);
      ASSERT_TRUE(shown_reply.has_value());
      EXPECT_EQ(shown_reply->async_status, AsyncStatus::Awaiting) << "its dots and Stop";
      EXPECT_EQ(stored_json(shown_reply->content), R"("Hel")");
      EXPECT_TRUE(registry(app).has_task(reply));
    }
    EXPECT_FALSE(message(app, thread, asked)->is_pinned.value_or(false));
  });

  // The second one's stop drops its stream; the first streams on into view.
  stop(*this, thread, second);
  // The gate is still closed, so this disconnect comes from the stop and not from the server
  // reaching its end. A count of exactly one means the first reply is still connected.
  ASSERT_TRUE(f.serve_until([&](zuda::App&) { return server.disconnect_count() == 1; }));
  rest.open();
  ASSERT_TRUE(serve_until_completed(thread, first));
  EXPECT_EQ(stored_json(message(thread, first)->content), R"("Hello")");
  EXPECT_EQ(message(thread, second)->async_status, AsyncStatus::Ready);
  EXPECT_EQ(stored_json(message(thread, second)->content), R"("Hel")");
}

}  // namespace
}  // namespace lomira_ai_chat::tests
