/*
 * Runs the naming of a conversation from a model's summary of a reply against a scripted test
 * server. Each test opens one or more conversations, most script the answers per route, and the
 * title is asked for either by sending a message through the window or by calling the summarizing
 * function directly. The outcome is read back from up to three places that carry the name: the
 * database row, the open conversation entity and the sidebar preview. Gates hold a response back
 * so that a test can change the state while a request is under way.
 */
#include "lomira_ai_chat/xai_chat/conversation_title.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lifecycle_support.h"

namespace lomira_ai_chat::tests {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using http_client::testing::RecordedRequest;
using xmodels::Conversation;

// Compares the whole target, so a request to the same path with a query string would not be
// counted. The matches keep the server's order, which lets a test take the title request as the
// second entry.
std::vector<RecordedRequest> requests_to(const TestServer& server, std::string_view path) {
  std::vector<RecordedRequest> found;
  for (auto& request : server.requests()) {
    if (request.target == path) found.push_back(std::move(request));
  }
  return found;
}

// The stored names of the conversations, in id order.
std::vector<std::string> stored_names(Replies& t) {
  // The coalesce turns SQL NULL into the text NULL, so a conversation that was never named reads
  // differently from one whose name is the empty text.
  return run(t.f, stored("SELECT coalesce(name, 'NULL') FROM conversations ORDER BY id"));
}

// Puts a finished reply with `text` at the end of the thread's list.
void add_reply(Replies& t, std::int64_t thread_id, std::optional<std::string> text) {
  t.f.update([&](zuda::App& app) {
    // Nothing is requested or stored here: the reply goes straight into the list entity of the
    // thread. A missing text leaves the content unset, which is a different case from a content
    // with an empty text.
    auto messages = t.state.read(app).thread(thread_id, app)->message_vec_entity;
    std::optional<ai::api::Content> content;
    if (text) content = ai::api::Content(xstd::SharedString(*text));
    // The id follows from the list size, 1000 for an empty list and 1001 after one entry, so ids
    // stay distinct while the list only grows.
    messages.add_entity_object(Message{.id = 1000 + static_cast<std::int64_t>(messages.entities(app).size()),
                                       .thread_id = thread_id,
                                       .role = ai::api::Role::Assistant,
                                       .content = std::move(content),
                                       .async_status = AsyncStatus::Completed},
                               app);
  });
}

// The conversation id is read when the call is made, and the unfinished task goes back to the
// caller. A test can therefore open another conversation before it drives the task to its end.
zuda::future::Task<xstd::Result<void>> summarize(Replies& t, std::int64_t thread_id) {
  return t.f.update([&](zuda::App& app) {
    const auto& window = t.state.read(app);
    return xai_chat::summarize_conversation_name(window.conversation_entity.read(app).id, thread_id,
                                                 window.conversation_entity, window.conversation_preview_vec_entity,
                                                 t.app_state, app);
  });
}

using Titling = Replies;

TEST_F(Titling, OnlyTheFirstThreadsReplyNamesANewConversation) {
  // The first thread's model answers on /v1/responses and the other two on /v1/chat/completions,
  // so the path of a recorded request tells which side it came from.
  const auto threads = open({open_ai("gpt-4o"), lm_studio("local-a"), lm_studio("local-b")});
  list_previews(*this);
  Gate first_reply_ends;
  server.route("POST", "/v1/responses",
               Reply::stream(200, "text/event-stream")
                   .chunk(response_created("resp_1") + response_delta("From OpenAI"))
                   .hold_until(first_reply_ends));
  server.route("POST", "/v1/chat/completions", Reply::event_stream({completion_event("Lane"), kCompletionDone}));
  f.update([&](zuda::App& app) {
    xai_chat::send_conversation_threads_message(xstd::SharedString("Name this"), {}, false, true, state, app_state,
                                                app);
  });
  // The other threads answer first: no title yet.
  ASSERT_TRUE(serve_until_shown(threads[1], 2));
  ASSERT_TRUE(serve_until_shown(threads[2], 2));
  // Index 0 is the user's message and index 1 the reply.
  ASSERT_TRUE(serve_until_completed(threads[1], messages(threads[1])[1].id));
  ASSERT_TRUE(serve_until_completed(threads[2], messages(threads[2])[1].id));
  // The first thread's reply is on its way and held.
  ASSERT_TRUE(f.serve_until([&](zuda::App&) { return requests_to(server, "/v1/responses").size() == 1; }));

  // Line feeds go, carriage returns stay, an error item is skipped.
  server.route(
      "POST", "/v1/responses",
      Reply::event_stream({response_delta("Fast\\n"), response_error("hiccup"), response_delta("Title\\r\\n")}));
  // The new script is in place before the gate opens. The held response still ends as first
  // scripted, and the title request that follows it gets the new one.
  first_reply_ends.open();
  // The pieces "Fast\n" and "Title\r\n" join to "FastTitle\r" once the line feeds are dropped.
  ASSERT_TRUE(f.serve_until_stored(reads("SELECT name FROM conversations", {"FastTitle\r"})));
  const auto asked = requests_to(server, "/v1/responses");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_THAT(asked[1].body, HasSubstr(R"("model":"gpt-4o")"));
  // The body is JSON, so the line feed between prompt and reply shows as a backslash and an n. The
  // closing quote pins that nothing follows the reply text.
  EXPECT_THAT(asked[1].body, HasSubstr("Summarize title with max 5 words without punctuation, without new lines, "
                                       "do not use markdown.\\nFrom OpenAI\""));
  // One request for each of the other threads; a third would mean that one of them had asked for a
  // title.
  EXPECT_EQ(requests_to(server, "/v1/chat/completions").size(), 2u);
  // The stored row does not prove that the window shows the name yet, so the entity gets a wait of
  // its own.
  ASSERT_TRUE(f.serve_until([&](zuda::App& app) {
    return state.read(app).conversation_entity.read(app).name == xstd::SharedString("FastTitle\r");
  }));
  f.update([&](zuda::App& app) {
    EXPECT_EQ(state.read(app).conversation_preview_vec_entity.entities(app).front().read(app).name,
              xstd::SharedString("FastTitle\r"));
  });

  // A later message asks for nothing.
  server.route("POST", "/v1/responses", Reply::event_stream({response_delta("Again")}));
  type("More");
  send();
  // Two messages from the first round and two new ones make four, with the new reply at index 3.
  ASSERT_TRUE(serve_until_shown(threads[0], 4));
  ASSERT_TRUE(serve_until_completed(threads[0], messages(threads[0])[3].id));
  // The first message, its title and this message make three.
  EXPECT_EQ(requests_to(server, "/v1/responses").size(), 3u);
  EXPECT_THAT(stored_names(*this), ElementsAre("FastTitle\r"));
}

TEST_F(Titling, NothingToSummarizeAsksNothing) {
  const auto language = open({lm_studio("local-a"), lm_studio("local-b")});
  add_reply(*this, language[0], "An answer");
  add_reply(*this, language[1], "Another answer");
  struct Case {
    std::string_view label;
    std::function<void()> arrange;
    std::int64_t thread_id;
  };
  // The cases share the lists and run in order. "An answer" still stands before the replies
  // without text, so silence also shows that the summary does not fall back to an earlier reply.
  const std::vector<Case> cases = {
      {"not the first thread", [] {}, language[1]},
      {"a reply without content", [&] { add_reply(*this, language[0], std::nullopt); }, language[0]},
      {"a reply with an empty text", [&] { add_reply(*this, language[0], ""); }, language[0]},
      {"a model no longer offered", [&] {
         // A usable reply goes last again, so only the withdrawn offer can stop the request.
         add_reply(*this, language[0], "An answer");
         offer({});
       },
       language[0]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    c.arrange();
    ok(finish(f, summarize(*this, c.thread_id)));
  }
  // An image model names nothing either.
  const auto image = open({open_ai("gpt-image-1")});
  add_reply(*this, image[0], "A picture");
  ok(finish(f, summarize(*this, image[0])));
  // Checked once for all the cases: a request from any of them would show here.
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_THAT(stored_names(*this), ElementsAre("NULL", "NULL"));
}

TEST_F(Titling, AnEmptyAnswerIsAnEmptyNameAndAnotherOpenConversationKeepsItsOwn) {
  const auto threads = open({lm_studio()});
  const auto other = run(f, store_listed(1, 0));
  list_previews(*this);
  add_reply(*this, threads[0], "An answer");
  Gate answer;
  // The stream ends without a single text piece, so the title is empty.
  server.route("POST", "/v1/chat/completions",
               Reply::stream(200, "text/event-stream").hold_until(answer).chunk(kCompletionDone));
  auto titling = summarize(*this, threads[0]);
  // The request must have arrived before the other conversation is opened, or the switch would not
  // fall in the middle of the titling.
  ASSERT_TRUE(server.wait_for_requests(1));
  EXPECT_THAT(requests_to(server, "/v1/chat/completions")[0].body,
              HasSubstr(R"(do not use markdown.\nAn answer")"));

  // The user opens another conversation while the title is asked for.
  open_listed(*this, other.id);
  answer.open();
  ok(finish(f, std::move(titling)));
  // The empty answer is stored as an empty name, while the other row stays NULL.
  EXPECT_THAT(stored_names(*this), ElementsAre("", "NULL"));
  f.update([&](zuda::App& app) {
    const Conversation& open = state.read(app).conversation_entity.read(app);
    EXPECT_EQ(open.id, other.id);
    EXPECT_FALSE(open.name.has_value());
    const auto previews = state.read(app).conversation_preview_vec_entity.entities(app);
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_FALSE(previews[0].read(app).name.has_value());
    // The titled conversation is no longer the open one, yet its sidebar entry is still found and
    // named.
    EXPECT_EQ(previews[1].read(app).name, xstd::SharedString(""));
  });
}

// The user renames the conversation while its title is asked for, as the
// sidebar's drawer does: the entities at once, the row through its write
// lane, stored before the title or after it.
TEST_F(Titling, ANameTheUserGivesWhileTheTitleIsAskedForIsKept) {
  for (const bool row_renamed_first : {true, false}) {
    SCOPED_TRACE(row_renamed_first ? "the row renamed before the title is stored" : "the row renamed after it");
    const auto threads = open({lm_studio()});
    list_previews(*this);
    add_reply(*this, threads[0], "An answer");
    Gate answer;
    server.route("POST", "/v1/chat/completions",
                 Reply::stream(200, "text/event-stream")
                     .hold_until(answer)
                     .chunk(completion_event("Model title"))
                     .chunk(kCompletionDone));
    // The server lives through both rounds, so the second round has to wait for one request more
    // than the first one left.
    const std::size_t asked_before = server.request_count();
    auto titling = summarize(*this, threads[0]);
    ASSERT_TRUE(server.wait_for_requests(asked_before + 1));

    const std::int64_t id = f.update([&](zuda::App& app) {
      const auto& window = state.read(app);
      window.conversation_entity.update(app, [](Conversation& open, zuda::Context<Conversation>&) {
        open.name = xstd::SharedString("Mine");
      });
      window.conversation_preview_vec_entity.entities(app).front().update(
          app, [](xmodels::ConversationPreview& entry, zuda::Context<xmodels::ConversationPreview>&) {
            entry.name = xstd::SharedString("Mine");
          });
      return window.conversation_entity.read(app).id;
    });
    const std::string rename = fmt::format("UPDATE conversations SET name = 'Mine' WHERE id = {}", id);
    // The gate is still closed, so the title cannot have been stored yet, and titling must leave
    // this row alone.
    if (row_renamed_first) run(f, execute({rename}));
    answer.open();
    ok(finish(f, std::move(titling)));
    // The titling task has ended, so this write comes last and must stand whatever the task did to
    // the row.
    if (!row_renamed_first) run(f, execute({rename}));

    EXPECT_EQ(run(f, stored(fmt::format("SELECT name FROM conversations WHERE id = {}", id))),
              std::vector<std::string>{"Mine"});
    // The entities were renamed before the gate opened in both rounds, so "Model title" must not
    // replace the name there either.
    f.update([&](zuda::App& app) {
      EXPECT_EQ(state.read(app).conversation_entity.read(app).name, xstd::SharedString("Mine"));
      EXPECT_EQ(state.read(app).conversation_preview_vec_entity.entities(app).front().read(app).name,
                xstd::SharedString("Mine"));
    });
  }
}

}  // namespace
}  // namespace lomira_ai_chat::tests
