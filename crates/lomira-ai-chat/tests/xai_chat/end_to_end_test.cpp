// The engine from end to end: a headless application with the real runtime,
// a real SQLite file and the providers on a local server, driven as the
// chat window drives it, then read back as a later start would.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include <optional>
#include <thread>

#include "lifecycle_support.h"
#include "lomira_ai_chat/xapp/init.h"
#include "xlog/testing/log_capture.h"
#include "lomira_ai_chat/xai_chat/conversation.h"
#include "reply_support.h"

namespace lomira_ai_chat::tests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// A message as one line: what a later start reads back must equal it. The
// row reader gives a NULL content or provider id as an empty one, so none
// and empty are written alike.
std::string record_of(const Message& message) {
  // A Parts content counts as content even when its text() is empty, as one holding just an image
  // may be. Any other form with empty text is written "empty", the same as no content at all.
  const bool has_content = message.content && !(message.content->text().empty() &&
                                                 !std::holds_alternative<ai::api::Content::Parts>(message.content->form()));
  // Pinned unset and pinned false are both written as false. Fields left out here, such as
  // async_status, are not compared by any test that relies on records.
  return fmt::format("{} {} {} {} {} {}", message.id, message.thread_id, ai::api::stored_form(message.role),
                     has_content ? stored_json(message.content) : "empty",
                     std::string(message.provider_message_id.value_or(xstd::SharedString())),
                     message.is_pinned.value_or(false));
}

// The fixture adds whole-conversation steps to the reply harness. start() drives the window,
// conversation_lines() takes a snapshot of what it holds, and expect_reopened_alike() compares two
// such snapshots around a reload from the database. The tests script the server's routes first,
// because a request may go out as soon as a message is sent.
class EndToEnd : public Replies {
 protected:
  // The new-conversation input with `model` chosen and `text` typed, sent.
  void start(const Offered& model, std::string text) {
    // The whole transient thread is replaced, so settings from an earlier start in the same test
    // fall back to their defaults instead of leaking into this conversation.
    f.update([&](zuda::App& app) {
      state.read(app).transient_thread_entity.update(
          app, [&](xmodels::TransientThread& chosen, zuda::Context<xmodels::TransientThread>&) {
            chosen = xmodels::TransientThread{.provider_id = model.provider.id(), .model_id = model.model.id()};
          });
    });
    // The text has to be in the input before start_conversation runs, and the model has to be
    // chosen by then too.
    type(std::move(text));
    f.update([&](zuda::App& app) { xai_chat::start_conversation(state, app_state, app); });
  }

  // The open conversation's messages, thread by thread, as records.
  std::vector<std::string> records() {
    std::vector<std::string> lines;
    // Threads come in the window's order and messages in their order within a thread, so a reload
    // that reorders either one fails the comparison.
    for (const auto thread : thread_ids_shown(*this)) {
      for (const auto& message : messages(thread)) lines.push_back(record_of(message));
    }
    return lines;
  }

  // The open conversation as the window holds it: the conversation, each
  // thread's model, then the messages as records.
  std::vector<std::string> conversation_lines() {
    // The conversation and its threads are read within one update, so these lines describe a
    // single moment. The messages are added afterwards, because records() enters the app through
    // updates of its own.
    auto lines = f.update([&](zuda::App& app) {
      const auto& now = state.read(app).conversation_entity.read(app);
      std::vector<std::string> held{fmt::format("conversation {} {} {} web search {} temporary {}", now.id,
                                                or_null(now.name), or_null(now.provider_id),
                                                now.is_web_search_enabled, now.is_temporary)};
      for (const auto& entity : now.thread_vec_entity.entities(app)) {
        const auto& thread = entity.read(app);
        held.push_back(
            fmt::format("thread {} {} {}", thread.id, or_null(thread.settings.provider_id),
                        or_null(thread.settings.model_id)));
      }
      return held;
    });
    const auto message_lines = records();
    lines.insert(lines.end(), message_lines.begin(), message_lines.end());
    return lines;
  }

  // None as the stored rows read it back through coalesce(…, 'NULL').
  static std::string or_null(const std::optional<xstd::SharedString>& text) {
    // Absent text becomes NULL, while an empty string stays empty, so the two remain distinct
    // here, unlike in record_of.
    return text ? std::string(*text) : std::string("NULL");
  }
  // This overload serves code already inside an update, such as a serve_until predicate. The one
  // without arguments enters the app itself.
  std::string open_name(zuda::App& app) const { return or_null(state.read(app).conversation_entity.read(app).name); }
  std::string open_name() {
    return f.update([&](zuda::App& app) { return open_name(app); });
  }
  std::size_t thread_count(zuda::App& app) const {
    return state.read(app).conversation_entity.read(app).thread_vec_entity.entities(app).size();
  }

  // Reads the sidebar and opens the stored conversation again, as after a
  // new start.
  void reopen() {
    // The id is taken first, while the conversation is still the open one; the list is then read
    // so that open_listed finds the conversation in it.
    const auto id = f.update([&](zuda::App& app) { return state.read(app).conversation_entity.read(app).id; });
    list_previews(*this);
    open_listed(*this, id);
  }

  // Reopens the conversation: it must read back as the window held it.
  void expect_reopened_alike() {
    // The snapshot must be taken before reopen(), which reloads the very entities it reads.
    // Callers first wait for the name and the reply to be stored, since a write still under way
    // would make the two snapshots differ.
    const auto before = conversation_lines();
    reopen();
    EXPECT_EQ(conversation_lines(), before);
  }

  // The ids of the one thread and of its assistant message, which tests use to stop, regenerate or
  // look up the reply.
  struct HeldReply {
    std::int64_t thread;
    std::int64_t reply_id;
  };
  // Starts a conversation whose reply streams `first_text`, stored, then
  // holds on `gate` before `held_text`.
  HeldReply start_held_reply(Gate& gate, std::string_view response_id, std::string_view first_text,
                             std::string_view held_text) {
    // The gate belongs to the caller and has to outlive the held response. The checks here are
    // EXPECTs because an ASSERT cannot be used in a function that returns a value, so callers that
    // need a sound start test HasFailure() afterwards.
    const auto model = open_ai("gpt-4o");
    offer({model});
    server.route("POST", "/v1/responses",
                 Reply::stream(200, "text/event-stream")
                     .chunk(response_created(response_id) + response_delta(first_text))
                     .hold_until(gate)
                     .chunk(response_delta(held_text)));
    start(model, "Go");
    EXPECT_TRUE(f.serve_until([&](zuda::App& app) { return thread_count(app) == 1; }));
    const auto thread = thread_ids_shown(*this).at(0);
    // Two messages are the typed question at index 0 and the reply at index 1.
    EXPECT_TRUE(serve_until_shown(thread, 2));
    const auto reply_id = messages(thread).at(1).id;
    // Content is stored as JSON, so the text Half is awaited as "Half" with its quotes. After this
    // wait the first text is known to be in the file, and whatever a test does next comes after
    // that write.
    EXPECT_TRUE(f.serve_until_stored(reads(fmt::format("SELECT content FROM messages WHERE id = {}", reply_id),
                                           {fmt::format(R"("{}")", first_text)})));
    return {thread, reply_id};
  }

  // Reply and title requests to the same model share a path, so a count covers both: one reply and
  // its title make 2.
  std::size_t requests_to(std::string_view path) {
    const auto all = server.requests();
    return static_cast<std::size_t>(std::ranges::count_if(all, [&](const auto& request) { return request.path() == path; }));
  }
};

TEST_F(EndToEnd, AStartedConversationIsStoredNamedAndReadBackTheSame) {
  const auto model = open_ai("gpt-4o");
  offer({model});
  // The route gives the same stream to each request, so the title request is answered with "Hello
  // there" too. That is why the conversation's name equals the reply's text.
  server.route("POST", "/v1/responses",
               Reply::event_stream({response_created("resp_1") + response_delta("Hello"), response_delta(" there")}));
  start(model, "Say hello");
  ASSERT_TRUE(f.serve_until_stored(reads("SELECT coalesce(name, 'NULL') FROM conversations", {"Hello there"})));
  // Stored and shown are separate waits, since the row can hold the name before the window does.
  ASSERT_TRUE(f.serve_until([&](zuda::App& app) { return open_name(app) == "Hello there"; }));

  const auto threads = thread_ids_shown(*this);
  ASSERT_THAT(threads, SizeIs(1));
  const auto shown = messages(threads[0]);
  ASSERT_THAT(shown, SizeIs(2));
  ASSERT_TRUE(serve_until_completed(threads[0], shown[1].id));
  EXPECT_EQ(shown[0].async_status, AsyncStatus::Ready);
  // count(*) folds the table into one row, so this single line proves both that one conversation
  // exists and what it is called.
  EXPECT_THAT(run(f, stored("SELECT count(*) || ' ' || coalesce(name, 'NULL') FROM conversations")),
              ElementsAre("1 Hello there"));
  EXPECT_THAT(run(f, stored("SELECT count(*) FROM threads")), ElementsAre("1"));
  EXPECT_THAT(run(f, stored("SELECT role || ' ' || coalesce(content, 'NULL') || ' ' || coalesce(provider_message_id, "
                            "'NULL') FROM messages ORDER BY id")),
              ElementsAre(R"(User "Say hello" NULL)", R"(Assistant "Hello there" resp_1)"));
  f.update([&](zuda::App& app) {
    const auto& window = state.read(app);
    // The test has not called list_previews yet, so this entry and its name come from the running
    // conversation and not from a reload.
    EXPECT_EQ(window.conversation_preview_vec_entity.entities(app).front().read(app).name,
              xstd::SharedString("Hello there"));
    // The finished reply's task is still registered, so the count is 1 and not 0.
    EXPECT_EQ(registry(app).task_count(), 1u);
    EXPECT_TRUE(registry(app).has_task(shown[1].id));
  });
  // The reply, then exactly one title request.
  EXPECT_EQ(requests_to("/v1/responses"), 2u);
  EXPECT_THAT(toasts(), IsEmpty());

  // Without this check, two empty lists of messages would also compare as alike below.
  EXPECT_THAT(records(), SizeIs(2));
  expect_reopened_alike();
  EXPECT_EQ(open_name(), "Hello there");
}

TEST_F(EndToEnd, AConversationOfThreeThreadsStoresEveryReplyAndIsNamedOnceFromTheFirst) {
  // Three threads, each on its own model, and the first message sent to them
  // as a started conversation's is.
  const auto threads = open({open_ai("gpt-4o"), lm_studio("local-a"), lm_studio("local-b")});
  // This conversation was opened by the harness and not through start_conversation, so the sidebar
  // is read here; front() below needs an entry.
  list_previews(*this);
  server.route("POST", "/v1/responses",
               Reply::event_stream({response_created("resp_1") + response_delta("Hello"), response_delta(" there")}));
  server.route("POST", "/v1/chat/completions",
               Reply::event_stream({completion_event("Lane"), completion_event(" reply"), kCompletionDone}));
  f.update([&](zuda::App& app) {
    xai_chat::send_conversation_threads_message(xstd::SharedString("Say hello"), {}, false, true, state, app_state,
                                                app);
  });
  ASSERT_TRUE(f.serve_until_stored(reads("SELECT coalesce(name, 'NULL') FROM conversations", {"Hello there"})));
  ASSERT_TRUE(f.serve_until([&](zuda::App& app) { return open_name(app) == "Hello there"; }));
  std::vector<std::int64_t> replies;
  // The replies stream independently, so each thread is waited for in turn, and its reply id is
  // kept for the registry check.
  for (const auto thread : threads) {
    ASSERT_TRUE(serve_until_shown(thread, 2));
    replies.push_back(messages(thread)[1].id);
    ASSERT_TRUE(serve_until_completed(thread, replies.back()));
  }
  // Sorting by thread and then id puts each question directly before its reply, in the order the
  // threads were opened. The chat completions replies are expected without a provider message id,
  // hence their NULL.
  ASSERT_TRUE(f.serve_until_stored(reads(
      "SELECT role || ' ' || coalesce(content, 'NULL') || ' ' || coalesce(provider_message_id, 'NULL') FROM messages "
      "ORDER BY thread_id, id",
      {R"(User "Say hello" NULL)", R"(Assistant "Hello there" resp_1)", R"(User "Say hello" NULL)",
       R"(Assistant "Lane reply" NULL)", R"(User "Say hello" NULL)", R"(Assistant "Lane reply" NULL)"})));
  f.update([&](zuda::App& app) {
    EXPECT_EQ(state.read(app).conversation_preview_vec_entity.entities(app).front().read(app).name,
              xstd::SharedString("Hello there"));
    EXPECT_EQ(registry(app).task_count(), 3u);
    for (const auto reply : replies) EXPECT_TRUE(registry(app).has_task(reply));
  });
  // One reply of each model, and the title asked of the first thread's alone.
  EXPECT_EQ(requests_to("/v1/responses"), 2u);
  // Both local models share this path, so 2 is one reply each; a title request from either thread
  // would make it 3.
  EXPECT_EQ(requests_to("/v1/chat/completions"), 2u);
  EXPECT_THAT(toasts(), IsEmpty());
  expect_reopened_alike();
}

TEST_F(EndToEnd, HowAStartedConversationEnds) {
  struct Case {
    std::string_view label;
    Reply reply;
    // The assistant row, the conversation's name (stored and shown), the toasts.
    std::string row;
    // After the refusal no text exists and the name stays NULL. In the second case the text before
    // the error is kept, and the name is Partial.
    std::string name;
    std::vector<std::string> toasts;
  };
  const Case cases[] = {
      {"a refused request",
       Reply::json(401, R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error"}})"),
       "NULL | NULL",
       "NULL",
       {"Incorrect API key provided"}},
      {"an error item after text",
       Reply::event_stream({response_created("resp_e") + response_delta("Partial"), response_error("Overloaded")}),
       R"("Partial" | resp_e)",
       "Partial",
       {"Overloaded"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto model = open_ai("gpt-4o");
    offer({model});
    server.route("POST", "/v1/responses", c.reply);
    // The cases share one application, so toasts add up. If the first case leaves 1, the second
    // starts from 1, waits for 2 and compares just the last one.
    const auto shown_before = toasts().size();
    start(model, std::string(c.label));
    ASSERT_TRUE(f.serve_until([&](zuda::App& app) { return toasts(app).size() == shown_before + c.toasts.size(); }));
    const auto threads = thread_ids_shown(*this);
    ASSERT_THAT(threads, SizeIs(1));
    ASSERT_TRUE(serve_until_shown(threads[0], 2));
    const auto reply_id = messages(threads[0])[1].id;
    ASSERT_TRUE(serve_until_completed(threads[0], reply_id));
    // The file still holds the earlier case's conversation, so the name is looked up by id.
    const auto conversation = f.update([&](zuda::App& app) { return state.read(app).conversation_entity.read(app).id; });
    ASSERT_TRUE(f.serve_until_stored(
        reads(fmt::format("SELECT coalesce(name, 'NULL') FROM conversations WHERE id = {}", conversation), {c.name})));
    // The title is stored first and shown after: the window may not hold it yet.
    ASSERT_TRUE(f.serve_until([&](zuda::App& app) { return open_name(app) == c.name; }));
    EXPECT_THAT(row(reply_id), ElementsAre(c.row));
    const auto shown = toasts();
    EXPECT_EQ(std::vector<std::string>(shown.begin() + static_cast<std::ptrdiff_t>(shown_before), shown.end()),
              c.toasts);
    expect_reopened_alike();
  }
}

TEST_F(EndToEnd, AStopMidStreamLeavesTheLastWriteAndNoTitle) {
  Gate never;
  const auto [thread, reply_id] = start_held_reply(never, "resp_s", "Half", " more");
  ASSERT_FALSE(HasFailure());
  stop(*this, thread, reply_id);
  // The gate stays shut until the server has seen the connection close, so " more" cannot reach
  // the app before the stop has taken effect.
  ASSERT_TRUE(f.serve_until([&](zuda::App&) { return server.disconnect_count() == 1; }));
  never.open();
  // This query gives 1 whatever the tables hold. It waits for no particular row, but runs the app
  // and the database once more before the row is checked.
  ASSERT_TRUE(f.serve_until_stored(reads("SELECT 1", {"1"})));
  EXPECT_EQ(message(thread, reply_id)->async_status, AsyncStatus::Ready);
  EXPECT_THAT(row(reply_id), ElementsAre(R"("Half" | resp_s)"));
  // The stopped reply's task asks for no title.
  EXPECT_EQ(requests_to("/v1/responses"), 1u);
  EXPECT_THAT(run(f, stored("SELECT coalesce(name, 'NULL') FROM conversations")), ElementsAre("NULL"));
  expect_reopened_alike();
}

TEST_F(EndToEnd, ARegenerationAfterReopeningReplacesTheReplyAndKeepsTheName) {
  const auto model = open_ai("gpt-4o");
  offer({model});
  server.route("POST", "/v1/responses", Reply::event_stream({response_created("resp_1") + response_delta("First")}));
  start(model, "Question");
  // The name comes from the second request, so once it is stored the first reply and its title are
  // both done and the route can be replaced.
  ASSERT_TRUE(f.serve_until_stored(reads("SELECT coalesce(name, 'NULL') FROM conversations", {"First"})));
  reopen();
  const auto thread = thread_ids_shown(*this).at(0);
  const auto reply_id = messages(thread).at(1).id;

  server.route("POST", "/v1/responses", Reply::event_stream({response_created("resp_2") + response_delta("Second")}));
  f.update([&](zuda::App& app) {
    xai_chat::regenerate_message_button_click(thread, reply_id, state, app_state, app);
  });
  ASSERT_TRUE(serve_until_completed(thread, reply_id));
  // The row is looked up by the old reply's id: regenerating rewrites that message in place, both
  // content and provider id.
  EXPECT_THAT(row(reply_id), ElementsAre(R"("Second" | resp_2)"));
  // No second title.
  EXPECT_EQ(requests_to("/v1/responses"), 3u);
  EXPECT_THAT(run(f, stored("SELECT coalesce(name, 'NULL') FROM conversations")), ElementsAre("First"));
  expect_reopened_alike();
  EXPECT_THAT(toasts(), IsEmpty());
}

// The reply's last writes wait on another writer of the file, as on a slow
// or loaded disk, for longer than the framework's 100 ms shutdown wait; the
// other writer lets go only once the quit waits for the writes. The quit
// keeps the whole reply.
TEST_F(EndToEnd, QuittingRightAfterAStreamEndedKeepsTheFinalContentStored) {
  xlog::testing::LogCapture capture;
  f.update([](zuda::App& app) { xapp::init(app); });
  Gate gate;
  const auto held = start_held_reply(gate, "resp_q", "Last", " words");
  // Members are destroyed in reverse order, so the transaction ends before the connection it runs
  // on.
  struct Writer {
    xdb::Connection connection;
    xdb::Transaction transaction;
  };
  // The lock is taken after "Last" was stored and before the gate opens, so it blocks just the
  // later writes. The optional lets another thread end the transaction at a chosen moment.
  auto other = std::make_optional(run(f, call_owned([]() -> Future<Writer> {
    const xdb::ConnectOptions options{.path = ok(MAIN_DB_PATH())};
    auto connection = ok(co_await xdb::Connection::open(options));
    auto transaction = ok(co_await connection.begin());
    // A write takes the file's write lock.
    ok(co_await transaction.execute(xdb::Statement(R"(DELETE FROM "conversations" WHERE 0)")));
    co_return Writer{std::move(connection), std::move(transaction)};
  })));
  gate.open();
  // The window shows the full text while the file is still locked, so at this point the final
  // content exists in memory but cannot have been committed.
  ASSERT_TRUE(f.serve_until([&](zuda::App& app) {
    const auto shown = messages(app, held.thread);
    return shown.size() == 2 && shown[1].content && shown[1].content->text() == xstd::SharedString("Last words");
  }));
  // Dropped on another thread, the writer rolls back and lets go.
  std::thread letting_go([&] {
    if (capture.wait_for_message("quit waits for the writes under way", ChatApp::kBound)) other.reset();
  });
  // The quit runs on this thread while the other one watches the log; releasing the lock from here
  // would be impossible until the quit returned.
  f.platform->simulate_quit();
  // Joining comes before the reset, so two threads never touch the optional at once. The reset
  // matters when the message did not come in time; otherwise the optional is already empty and
  // nothing happens.
  letting_go.join();
  other.reset();

  // The application has quit, so the rows are read over a newly opened connection.
  const auto rows = run(f, call_owned([]() -> Future<std::vector<std::string>> {
    const xdb::ConnectOptions options{.path = ok(MAIN_DB_PATH())};
    auto connection = ok(co_await xdb::Connection::open(options));
    co_return co_await column(connection, "SELECT coalesce(content, 'NULL') FROM messages ORDER BY id");
  }));
  EXPECT_THAT(rows, ElementsAre(R"("Go")", R"("Last words")"));
}

TEST_F(EndToEnd, AnImageModelsConversationStoresTheImageAndAsksForNoTitle) {
  const auto model = open_ai("gpt-image-1");
  offer({model});
  server.route("POST", "/v1/images/generations", Reply::json(200, gpt_image_reply({kPng})));
  start(model, "A cat");
  ASSERT_TRUE(f.serve_until([&](zuda::App& app) { return thread_count(app) == 1; }));
  const auto thread = thread_ids_shown(*this)[0];
  ASSERT_TRUE(serve_until_shown(thread, 2));
  const auto reply_id = messages(thread)[1].id;
  ASSERT_TRUE(serve_until_completed(thread, reply_id));
  const auto reply = *message(thread, reply_id);
  ASSERT_TRUE(reply.content.has_value());
  EXPECT_THAT(summary(*reply.content), ElementsAre("file .png Png -"));
  // The row must equal the JSON form of the content the window holds, so the stored and shown
  // image references are the same.
  ASSERT_TRUE(f.serve_until_stored(
      reads(fmt::format("SELECT coalesce(content, 'NULL') FROM messages WHERE id = {}", reply_id),
            {stored_json(reply.content)})));
  // This counts requests to every path, so a title request sent to another endpoint would be
  // noticed as well.
  EXPECT_EQ(server.request_count(), 1u);
  EXPECT_THAT(run(f, stored("SELECT coalesce(name, 'NULL') FROM conversations")), ElementsAre("NULL"));
  expect_reopened_alike();
  EXPECT_THAT(toasts(), IsEmpty());
}

TEST_F(EndToEnd, ARegenerationDuringTheFirstReplyReplacesItAndWritesNothingAfterTheStop) {
  Gate never;
  const auto [thread, reply_id] = start_held_reply(never, "resp_old", "Old", " never stored");
  ASSERT_FALSE(HasFailure());
  // The first request is already being answered by the held stream, so the new route serves the
  // regeneration.
  server.route("POST", "/v1/responses", Reply::event_stream({response_created("resp_new") + response_delta("New")}));
  f.update([&](zuda::App& app) {
    xai_chat::regenerate_message_button_click(thread, reply_id, state, app_state, app);
  });
  ASSERT_TRUE(serve_until_completed(thread, reply_id));
  ASSERT_TRUE(f.serve_until([&](zuda::App&) { return server.disconnect_count() >= 1; }));
  // The old stream is let go after its connection closed; the row check below then shows that "
  // never stored" did not reach the message.
  never.open();
  ASSERT_TRUE(f.serve_until_stored(reads("SELECT 1", {"1"})));
  EXPECT_THAT(row(reply_id), ElementsAre(R"("New" | resp_new)"));
  // The stopped first reply's task took its title request with it.
  EXPECT_EQ(requests_to("/v1/responses"), 2u);
  expect_reopened_alike();
  EXPECT_THAT(toasts(), IsEmpty());
}

}  // namespace
}  // namespace lomira_ai_chat::tests
