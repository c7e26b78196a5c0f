/*
 * Sends messages through the chat window to a local server that plays the providers, and checks
 * the replies in three places: the shown message, the stored row and the toasts. A test opens
 * threads with chosen models, sets a route, then types and sends; it waits for the user message
 * and its reply to be shown, then for the reply to complete. Only after that are the final text
 * and toasts compared, because a toast can come after the reply's end. Gates hold the server at a
 * chosen point, so that a stop, a deletion or a check falls between two items. The refused sends
 * are checked at once, since they start no reply.
 */
#include "lomira_ai_chat/xai_chat/conversation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/ranges.h>

#include "ai/provider/response_stream.h"
#include "http_client/testing/byte_cuts.h"
#include "lomira_ai_chat/xai_chat/message_operations.h"
#include "reply_support.h"
#include "xlog/testing/log_capture.h"

namespace lomira_ai_chat::tests {
namespace {

namespace fs = std::filesystem;
using http_client::testing::split_randomly;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// The thread id follows this prefix in the log line, so a test can count completions by the prefix
// alone or look for the line of one particular thread.
constexpr std::string_view kCompleted = "response_stream completed, thread_id=";

std::size_t count_of(const std::vector<std::string>& lines, std::string_view prefix) {
  return static_cast<std::size_t>(
      std::ranges::count_if(lines, [&](const std::string& line) { return line.starts_with(prefix); }));
}

// A chat-completions stream of `texts`, cut at random byte boundaries.
Reply completion_stream(const std::vector<std::string>& texts, std::uint64_t seed) {
  // The events are joined before the cutting, so a piece may end inside an event or span two. The
  // reader has to reassemble events from bytes and cannot treat a piece as an event.
  std::string body;
  for (const auto& text : texts) body += completion_event(text);
  body += kCompletionDone;
  return Reply::event_stream(split_randomly(body, seed));
}

using Replying = Replies;

TEST_F(Replying, EveryThreadWithAModelGetsItsOwnReply) {
  // The middle thread has no model. It must get the toast and no messages, without keeping the
  // threads on either side of it from being answered.
  const auto threads = open({lm_studio(), std::nullopt, open_ai("gpt-4o")});
  server.route("POST", "/v1/chat/completions", completion_stream({"From ", "the local ", "model"}, 7));
  server.route("POST", "/v1/responses",
               Reply::event_stream(split_randomly(response_created("resp_1") + response_delta("From OpenAI"), 11)));
  type("Hello");
  send();
  EXPECT_THAT(toasts(), ElementsAre("Please select a model"));

  ASSERT_TRUE(serve_until_shown(threads[0], 2));
  ASSERT_TRUE(serve_until_shown(threads[2], 2));
  const auto first = messages(threads[0]);
  const auto third = messages(threads[2]);
  ASSERT_TRUE(serve_until_completed(threads[0], first[1].id));
  ASSERT_TRUE(serve_until_completed(threads[2], third[1].id));
  EXPECT_THAT(messages(threads[1]), IsEmpty());
  EXPECT_EQ(stored_json(message(threads[0], first[1].id)->content), R"("From the local model")");
  EXPECT_EQ(stored_json(message(threads[2], third[1].id)->content), R"("From OpenAI")");
  EXPECT_EQ(stored_json(message(threads[0], first[0].id)->content), R"("Hello")");
  // The coalesce calls matter because joining NULL with || gives NULL in SQLite, which would
  // swallow the whole line. The local model's reply has no provider id, so its line ends in NULL,
  // while the other one ends in resp_1.
  EXPECT_THAT(run(f, stored("SELECT thread_id || ' ' || role || ' ' || coalesce(content, 'NULL') || ' ' || "
                            "coalesce(provider_message_id, 'NULL') FROM messages ORDER BY thread_id, id")),
              ElementsAre(fmt::format(R"({} User "Hello" NULL)", threads[0]),
                          fmt::format(R"({} Assistant "From the local model" NULL)", threads[0]),
                          fmt::format(R"({} User "Hello" NULL)", threads[2]),
                          fmt::format(R"({} Assistant "From OpenAI" resp_1)", threads[2])));
  f.update([&](zuda::App& app) {
    // Both replies have completed by now and their tasks are still registered, so a registered
    // task does not by itself mean that a reply is under way.
    EXPECT_EQ(registry(app).task_count(), 2u);
    EXPECT_TRUE(registry(app).has_task(first[1].id));
    EXPECT_TRUE(registry(app).has_task(third[1].id));
  });
  EXPECT_THAT(toasts(), SizeIs(1));
}

TEST_F(Replying, QuickSendsKeepTheirOrderInEveryThreadAndInItsRows) {
  const auto threads = open({lm_studio(), lm_studio()});
  server.route("POST", "/v1/chat/completions", Reply::event_stream({completion_event("ok"), kCompletionDone}));
  // Sent one after another, before any of them has stored its rows.
  constexpr int kSends = 8;
  std::vector<std::string> sent;
  for (int i = 0; i < kSends; ++i) {
    // The text is quoted because stored content is JSON. Eight sends give sixteen expected lines:
    // User "q0", Assistant, User "q1", Assistant and so on.
    sent.push_back(fmt::format(R"(User "q{}")", i));
    sent.emplace_back("Assistant");
    type(fmt::format("q{}", i));
    send();
  }
  // What a thread shows, and what it reads back, in order: the role and,
  // for a user message, the text.
  const auto shown = [&](const std::vector<Message>& messages) {
    std::vector<std::string> lines;
    for (const Message& message : messages) {
      // The reply's text is left out, because it may or may not have arrived when the list is
      // read; only its place in the order is compared.
      lines.push_back(message.role == ai::api::Role::User ? "User " + stored_json(message.content) : "Assistant");
    }
    return lines;
  };
  for (const auto thread : threads) {
    ASSERT_TRUE(serve_until_shown(thread, sent.size()));
    // The list is checked against the order of sending and also for rising ids. The two together
    // mean that a later read ordered by id gives back the same conversation the user saw.
    const auto listed = messages(thread);
    EXPECT_EQ(shown(listed), sent) << "thread " << thread;
    EXPECT_TRUE(std::ranges::is_sorted(listed, {}, &Message::id)) << "thread " << thread;
    // The iif drops the assistant's content, so each row has the same form as a line of the shown
    // list and both can be compared with sent.
    EXPECT_EQ(run(f, stored(fmt::format("SELECT role || iif(role = 'User', ' ' || content, '') FROM messages "
                                        "WHERE thread_id = {} ORDER BY id",
                                        thread))),
              sent)
        << "thread " << thread;
  }
}

TEST_F(Replying, EachItemIsMergedAndStoredBeforeTheNextIsRead) {
  const auto threads = open({open_ai("gpt-4o")});
  // One step per item; the server holds each next one until the test has
  // seen the row.
  const std::vector<std::string> events = {response_created("resp_1"), response_delta("Hel"),
                                           response_delta("lo, "), response_created("resp_2"),
                                           response_delta("world")};
  // Entry i is the row expected after event i. A created event changes just the provider id, so
  // the first leaves the content NULL, and the fourth replaces resp_1 with resp_2 while "Hello, "
  // stays. A delta appends its text and keeps the id.
  const std::vector<std::string> rows = {"NULL | resp_1", R"("Hel" | resp_1)", R"("Hello, " | resp_1)",
                                         R"("Hello, " | resp_2)", R"("Hello, world" | resp_2)"};
  std::vector<Gate> gates(events.size());
  auto reply = Reply::stream(200, "text/event-stream");
  for (std::size_t i = 0; i < events.size(); ++i) {
    // Each event is cut with a seed of its own, and its pieces are all sent before the next hold.
    // The test can therefore wait for one whole event at a time.
    reply = std::move(reply).chunks(split_randomly(events[i], i + 1, 24));
    // No hold follows the last event, so the stream runs to its end without a further step from
    // the test.
    if (i + 1 < events.size()) reply = std::move(reply).hold_until(gates[i]);
  }
  server.route("POST", "/v1/responses", std::move(reply));
  xlog::testing::LogCapture log;
  type("Hi");
  send();

  ASSERT_TRUE(serve_until_shown(threads[0], 2));
  const std::int64_t reply_id = messages(threads[0])[1].id;
  // The stored row is awaited first and the message in memory is compared after it. With the next
  // event held at the server, neither can have moved on, so both must equal rows[i] exactly.
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(rows[i]);
    ASSERT_TRUE(f.serve_until_stored(reads(fmt::format("SELECT coalesce(content, 'NULL') || ' | ' || "
                                                       "coalesce(provider_message_id, 'NULL') FROM messages WHERE id = {}",
                                                       reply_id),
                                           {rows[i]})));
    const auto in_memory = message(threads[0], reply_id);
    ASSERT_TRUE(in_memory.has_value());
    EXPECT_EQ(stored_json(in_memory->content) + " | " + std::string(in_memory->provider_message_id.value_or(xstd::SharedString("NULL"))),
              rows[i]);
    // The status is checked just for events with a held successor. After the last one the reply
    // may complete at any moment, so Awaiting could not be relied on.
    if (i + 1 < events.size()) {
      EXPECT_EQ(in_memory->async_status, AsyncStatus::Awaiting);
      gates[i].open();
    }
  }
  ASSERT_TRUE(serve_until_completed(threads[0], reply_id));
  EXPECT_THAT(row(reply_id), ElementsAre(R"("Hello, world" | resp_2)"));
  // Five items were read, but the completion is logged once for the reply as a whole.
  EXPECT_EQ(count_of(log.messages(xlog::Level::Debug), kCompleted), 1u);
  EXPECT_THAT(log.messages(xlog::Level::Debug), Contains(fmt::format("{}{}", kCompleted, threads[0])));
  EXPECT_THAT(toasts(), IsEmpty());
}

TEST_F(Replying, HowAReplyEnds) {
  const auto threads = open({open_ai("gpt-4o")});
  struct Case {
    std::string_view label;
    Reply reply;
    // The stored content and provider id.
    std::string row;
    std::vector<std::string> toasts;
  };
  // An empty row marks the file case, whose stored content holds a generated file name and cannot
  // be written down beforehand. In the error case a delta follows the error, to show that text
  // after an error item is not taken in.
  const Case cases[] = {
      {"no item at all", Reply::event_stream({}), "NULL | NULL", {}},
      {"a refused request",
       Reply::json(401, R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error"}})"),
       "NULL | NULL",
       {"Incorrect API key provided"}},
      {"an error item after some text",
       Reply::event_stream({response_created("resp_e") + response_delta("Partial"), response_error("The server is overloaded"),
                            response_delta(" never shown")}),
       R"("Partial" | resp_e)",
       {"The server is overloaded"}},
      {"a file between texts",
       Reply::event_stream({response_delta("Look: "), response_image(kPng), response_delta("a picture")}),
       "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    server.route("POST", "/v1/responses", c.reply);
    // All the cases share one thread and one fixture, so messages and toasts pile up. Each case
    // notes the counts before its send and looks at what was added after them.
    const auto shown_before = toasts().size();
    const auto before = messages(threads[0]).size();
    xlog::testing::LogCapture log;
    type(std::string(c.label));
    send();
    ASSERT_TRUE(serve_until_shown(threads[0], before + 2));
    const std::int64_t reply_id = messages(threads[0]).back().id;
    ASSERT_TRUE(serve_until_completed(threads[0], reply_id));
    const auto reply = *message(threads[0], reply_id);
    // The file stands between the two texts, so it is part 1 of the three. It must be written
    // under a generated name directly in the files directory, with the bytes the provider sent,
    // and the stored JSON must match the content in memory.
    if (c.row.empty()) {
      ASSERT_TRUE(reply.content.has_value());
      EXPECT_THAT(summary(*reply.content), ElementsAre("text: Look: ", "file .png Png -", "text: a picture"));
      const auto& file = std::get<ai::api::File>(std::get<ai::api::Content::Parts>(reply.content->form())[1]);
      const fs::path path(file.path.view());
      EXPECT_TRUE(is_uuid_name(path));
      EXPECT_EQ(path.parent_path(), files_dir());
      EXPECT_EQ(read_file(path), kPng);
      EXPECT_THAT(row(reply_id), ElementsAre(stored_json(reply.content) + " | NULL"));
    } else {
      EXPECT_THAT(row(reply_id), ElementsAre(c.row));
      // The message in memory is put into the same form as the stored row, so a difference between
      // what is shown and what is saved fails here.
      EXPECT_EQ(stored_json(reply.content) + " | " + std::string(reply.provider_message_id.value_or(xstd::SharedString("NULL"))), c.row);
    }
    // Toasts come after the reply's end: give the waiting task its turn.
    ASSERT_TRUE(f.serve_until([&](zuda::App& app) { return toasts(app).size() == shown_before + c.toasts.size(); }));
    // The toasts of earlier cases are skipped by starting at shown_before. An empty expected list
    // therefore means that this case added none.
    const auto shown = toasts();
    EXPECT_EQ(std::vector<std::string>(shown.begin() + static_cast<std::ptrdiff_t>(shown_before), shown.end()), c.toasts);
    // However it ended, it ended in this run: nothing marks it interrupted.
    EXPECT_TRUE(f.serve_until_stored(reads("SELECT count(*) FROM reply_marks", {"0"})));
  }
}

// However a provider's reply ends, the thread keeps what the user read: the
// text that came before the output limit, a refusal or an error (and a
// refusal's explanation when no text came), nothing when the service
// refused the request; and the toast says why, in each family's words.
TEST_F(Replying, EachFamilysEndingLeavesTheReplyAsTheThreadShowedIt) {
  // The type is written twice, on the event line and inside the data. The members are pasted
  // straight after it, so they must be empty or begin with a comma.
  const auto anthropic_event = [](std::string_view type, std::string_view members) {
    return fmt::format("event: {0}\ndata: {{\"type\":\"{0}\"{1}}}\n\n", type, members);
  };
  const std::string anthropic_start = anthropic_event(
      "message_start", R"(,"message":{"id":"msg_a","type":"message","role":"assistant","model":"claude-opus-4-5",)"
                       R"("content":[],"stop_reason":null,"usage":{"input_tokens":8,"output_tokens":1}})");
  // The text goes into the JSON without escaping, so a case must not use quotes or backslashes in
  // it.
  const auto anthropic_text = [&](std::string_view text) {
    return anthropic_event("content_block_start", R"(,"index":0,"content_block":{"type":"text","text":""})") +
           anthropic_event("content_block_delta",
                           fmt::format(R"(,"index":0,"delta":{{"type":"text_delta","text":"{}"}})", text)) +
           anthropic_event("content_block_stop", R"(,"index":0)");
  };
  // The details land inside the delta object after stop_sequence and need a leading comma of their
  // own. The explanation string below has that shape.
  const auto anthropic_end = [&](std::string_view stop_reason, std::string_view details = "") {
    return anthropic_event("message_delta", fmt::format(R"(,"delta":{{"stop_reason":"{}","stop_sequence":null{}}},)"
                                                        R"("usage":{{"output_tokens":15}})",
                                                        stop_reason, details)) +
           anthropic_event("message_stop", "");
  };
  const std::string explanation =
      R"(,"stop_details":{"type":"refusal","category":"cyber","explanation":"This request asks for malware."})";
  // Without a finish value the finishReason member is left out entirely, as in an event in the
  // middle of a reply. The events end in CRLF pairs here, whereas the other families' events in
  // this test use plain newlines.
  const auto gemini = [](std::string_view text, std::string_view finish = "") {
    return fmt::format(R"(data: {{"candidates":[{{"content":{{"parts":[{{"text":"{}"}}],"role":"model"}},"index":0{}}}]}})"
                       "\r\n\r\n",
                       text, finish.empty() ? "" : fmt::format(R"(,"finishReason":"{}")", finish));
  };
  // The delta is empty and just the finish reason is set, so this chunk ends the reply without
  // adding to its text.
  const auto completion_end = [](std::string_view finish) {
    return fmt::format(R"(data: {{"id":"c1","object":"chat.completion.chunk","created":1,"model":"local","choices":[{{"index":0,"delta":{{}},"finish_reason":"{}"}}]}})"
                       "\n\n",
                       finish);
  };
  const std::string gemini_path = "/v1beta/models/gemini-2.5-flash:streamGenerateContent";

  struct Case {
    std::string_view label;
    Offered offered;
    std::string path;
    Reply reply;
    std::string stored;  // the reply's stored content, "NULL" for none
    std::string toast;
  };
  const Offered anthropic = catalogued(Member::Anthropic, "claude-opus-4-5");
  const Offered google = catalogued(Member::GoogleAI, "gemini-2.5-flash");
  // The expected content and toast are separate because they vary independently: a refusal after
  // some text keeps that text, while a refusal without text stores its explanation, and both give
  // the same toast. The two Google AI error arrays differ in status, 200 and 400, but each must
  // yield its message and leave the content NULL.
  const Case cases[] = {
      {"Anthropic: the output limit", anthropic, "/v1/messages",
       Reply::event_stream({anthropic_start + anthropic_text("The first half") + anthropic_end("max_tokens")}),
       R"("The first half")", "The reply was cut short: max_tokens"},
      {"Anthropic: a paused turn", anthropic, "/v1/messages",
       Reply::event_stream({anthropic_start + anthropic_text("Searching") + anthropic_end("pause_turn")}),
       R"("Searching")", "The reply was cut short: pause_turn"},
      {"Anthropic: a refusal after some text", anthropic, "/v1/messages",
       Reply::event_stream({anthropic_start + anthropic_text("I won't") + anthropic_end("refusal", explanation)}),
       R"("I won't")", "The reply was stopped: refusal (This request asks for malware.)"},
      {"Anthropic: a refusal with no text keeps its explanation as the reply", anthropic, "/v1/messages",
       Reply::event_stream({anthropic_start + anthropic_end("refusal", explanation)}),
       R"("This request asks for malware.")", "The reply was stopped: refusal (This request asks for malware.)"},
      {"Anthropic: an error event after some text", anthropic, "/v1/messages",
       Reply::event_stream({anthropic_start + anthropic_text("Start") +
                            anthropic_event("error", R"(,"error":{"type":"overloaded_error","message":"Overloaded"})")}),
       R"("Start")", "Overloaded"},
      {"Google AI: the output limit", google, gemini_path,
       Reply::event_stream({gemini("The first half"), gemini("", "MAX_TOKENS")}), R"("The first half")",
       "The reply was cut short: MAX_TOKENS"},
      {"Google AI: an error object between the events", google, gemini_path,
       Reply::event_stream({gemini("Part one"),
                            "{\n  \"error\": {\n    \"code\": 500,\n    \"message\": \"An internal error has occurred.\",\n"
                            "    \"status\": \"INTERNAL\"\n  }\n}\n"}),
       R"("Part one")", "An internal error has occurred."},
      {"Google AI: an error array as the whole body of a 200 reply", google, gemini_path,
       Reply::event_stream({"[{\n  \"error\": {\n    \"code\": 429,\n    \"message\": \"Resource has been exhausted.\",\n"
                            "    \"status\": \"RESOURCE_EXHAUSTED\"\n  }\n}\n]"}),
       "NULL", "Resource has been exhausted."},
      {"Google AI: a refused key, its error in the array form", google, gemini_path,
       Reply::json(400, R"([{"error":{"code":400,"message":"API key not valid. Please pass a valid API key.",)"
                        R"("status":"INVALID_ARGUMENT"}}])"),
       "NULL", "API key not valid. Please pass a valid API key."},
      {"chat completions: the output limit", lm_studio(), "/v1/chat/completions",
       Reply::event_stream({completion_event("The first half"), completion_end("length"), kCompletionDone}),
       R"("The first half")", "The reply was cut short: length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case opens a conversation of its own, so its thread starts empty and the reply is the
    // second message.
    const auto threads = open({c.offered});
    server.route("POST", c.path, c.reply);
    const std::size_t shown_before = toasts().size();
    type(std::string(c.label));
    send();
    ASSERT_TRUE(serve_until_shown(threads[0], 2));
    const std::int64_t reply_id = messages(threads[0])[1].id;
    ASSERT_TRUE(serve_until_completed(threads[0], reply_id));
    EXPECT_EQ(stored_json(message(threads[0], reply_id)->content), c.stored) << "shown";
    EXPECT_TRUE(f.serve_until_stored(
        reads(fmt::format("SELECT coalesce(content, 'NULL') FROM messages WHERE id = {}", reply_id), {c.stored})))
        << "stored";
    // The toast may follow the completion, so it is awaited. The list keeps the toasts of earlier
    // cases, which is why the last one is compared.
    ASSERT_TRUE(f.serve_until([&](zuda::App& app) { return toasts(app).size() > shown_before; }));
    EXPECT_EQ(toasts().back(), c.toast);
  }
}

// A server that falls silent after the first text, or drops the connection
// there, in every provider family: the reply ends with the text that came,
// shown and stored, and the toast says in the user's words why it ended. A
// stall ends once five minutes have passed on the runtime's clock without a
// byte.
TEST_F(Replying, EachFamilysStallOrDroppedConnectionEndsTheReplyWithItsText) {
  // A provider on the server whose model list is fetched, not catalogued.
  const auto listed = [&](Member member, std::string_view model_id) {
    // The base address points at the test server, so requests for these members stay local. The
    // model is built by hand because there is no catalogue entry to take it from.
    Provider provider(member, client);
    provider.set_api_base_(xstd::SharedString(server.url("")));
    provider.set_api_key_(xstd::SharedString("test-key"));
    return Offered{provider, ai::api::LanguageModel{.id = xstd::SharedString(std::string(model_id)),
                                                    .name = xstd::SharedString("Listed"),
                                                    .is_enabled = true}};
  };
  struct Case {
    std::string_view provider;  // as the toast names it
    Offered offered;
    std::string path;
    std::string hi;  // one record whose text is "Hi"
  };
  // Each record is complete in its family's own framing: a blank line closes an event, while
  // Ollama sends one JSON object per line. An unfinished record would leave no text to keep when
  // the connection stalls or drops.
  const Case cases[] = {
      {"OpenAI", open_ai("gpt-4o"), "/v1/responses", response_delta("Hi")},
      {"Anthropic", catalogued(Member::Anthropic, "claude-opus-4-5"), "/v1/messages",
       "event: content_block_delta\n"
       "data: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":\"Hi\"}}\n\n"},
      {"GoogleAI", catalogued(Member::GoogleAI, "gemini-2.5-flash"),
       "/v1beta/models/gemini-2.5-flash:streamGenerateContent",
       "data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"Hi\"}],\"role\":\"model\"}}]}\r\n\r\n"},
      {"OpenRouter", listed(Member::OpenRouter, "openai/gpt-4o"), "/api/v1/chat/completions",
       "data: {\"id\":\"g\",\"choices\":[{\"index\":0,\"delta\":{\"content\":\"Hi\"},\"finish_reason\":null}]}\n\n"},
      {"xAI", catalogued(Member::XAI, "Grok3"), "/v1/chat/completions", completion_event("Hi")},
      {"Ollama", listed(Member::Ollama, "llama3"), "/api/chat",
       "{\"message\":{\"role\":\"assistant\",\"content\":\"Hi\"},\"done\":false}\n"},
  };
  enum class Ending { Stall, Drop };
  for (const Ending ending : {Ending::Stall, Ending::Drop}) {
    for (const Case& c : cases) {
      const bool stalls = ending == Ending::Stall;
      SCOPED_TRACE(fmt::format("{}: {}", c.provider, stalls ? "a stall" : "a dropped connection"));
      const auto threads = open({c.offered});
      // Both endings begin with the same record, and just what follows it differs: the connection
      // is either held open in silence or broken off.
      Reply hi = Reply::event_stream({c.hi});
      server.route("POST", c.path, stalls ? std::move(hi).hold_open() : std::move(hi).break_off());
      const std::size_t shown_before = toasts().size();
      type("Are you there?");
      send();
      ASSERT_TRUE(serve_until_shown(threads[0], 2));
      const std::int64_t reply_id = messages(threads[0])[1].id;
      // Used before the clock moves, to be sure that the text was stored while the reply was under
      // way, and again after the end, to be sure that the ending did not take it away.
      const auto stored_hi = [&] {
        return f.serve_until_stored(
            reads(fmt::format("SELECT coalesce(content, 'NULL') FROM messages WHERE id = {}", reply_id), {R"("Hi")"}));
      };
      if (stalls) {
        // The text has come and is stored; the server says nothing more. (The
        // database is quiet too: no wait for a connection sees the clock jump.)
        ASSERT_TRUE(stored_hi());
        // The jump covers the whole silence at once, so no real time is spent waiting. A dropped
        // connection needs no jump, because the closing itself ends the reply.
        f.clock->advance(std::chrono::minutes(5));
      }
      ASSERT_TRUE(serve_until_completed(threads[0], reply_id));
      EXPECT_EQ(stored_json(message(threads[0], reply_id)->content), R"("Hi")") << "shown";
      EXPECT_TRUE(stored_hi()) << "stored";
      ASSERT_TRUE(f.serve_until([&](zuda::App& app) { return toasts(app).size() > shown_before; }));
      // The toast has to tell the two endings apart, although the kept text is the same in both.
      EXPECT_EQ(toasts().back(), stalls ? fmt::format("No data from {} for 5 minutes", c.provider)
                                        : fmt::format("The connection to {} closed before the reply ended", c.provider));
      // The mark a reply has while under way must be gone after either ending, or the reply would
      // still count as unfinished in the database.
      EXPECT_TRUE(f.serve_until_stored(reads("SELECT count(*) FROM reply_marks", {"0"})));
    }
  }
}

// A reply that goes on past the limit a reply may hold: what came up to the
// limit is shown and stored, a toast says why it ends there, and the
// connection closes without waiting for the rest.
TEST_F(Replying, AReplyPastItsLimitIsCutThereWithAToastAndItsConnectionCloses) {
  const auto threads = open({open_ai("gpt-4o")});
  // Two of these pieces fill the limit exactly. With the 1 MiB that the toast names, a piece is
  // 524288 bytes; the second delta then passes the limit by the four bytes of "tail", so the cut
  // falls inside a delta and not between two.
  const std::string piece(ai::provider::kMaxReplyTextBytes / 2, 'a');
  Gate never;
  server.route("POST", "/v1/responses",
               Reply::stream(200, "text/event-stream")
                   .chunk(response_created("resp_l") + response_delta(piece))
                   .chunk(response_delta(piece + "tail"))
                   .chunk(response_delta("after the limit"))
                   .hold_until(never)
                   .chunk(response_delta("never sent")));
  type("Write at length");
  send();
  ASSERT_TRUE(serve_until_shown(threads[0], 2));
  const std::int64_t reply_id = messages(threads[0])[1].id;
  ASSERT_TRUE(serve_until_completed(threads[0], reply_id));
  const std::string kept = piece + piece;
  // This would fail if the limit were odd, since halving it would round down and the two pieces
  // would fall one byte short.
  ASSERT_EQ(kept.size(), ai::provider::kMaxReplyTextBytes);
  const auto reply = *message(threads[0], reply_id);
  ASSERT_TRUE(reply.content.has_value());
  // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not the whole text
  // twice.
  EXPECT_TRUE(reply.content->text() == kept) << "the first " << kept.size() << " bytes, not "
                                              << reply.content->text().size();
  // The stored content is JSON, so two quotes surround the text, and a run of the letter a needs
  // no escapes. For 1048576 bytes of text the length is 1048578.
  EXPECT_TRUE(f.serve_until_stored(
      reads(fmt::format("SELECT length(content) || ' | ' || provider_message_id FROM messages WHERE id = {}", reply_id),
            {fmt::format("{} | resp_l", kept.size() + 2)})));
  ASSERT_TRUE(f.serve_until([&](zuda::App& app) { return !toasts(app).empty(); }));
  EXPECT_THAT(toasts(), ElementsAre("The reply was cut short: it reached the limit of 1 MiB"));
  // The gate is still closed, so the server has not reached its end and the disconnect must come
  // from the client.
  EXPECT_TRUE(f.serve_until([&](zuda::App&) { return server.disconnect_count() == 1; }));
  never.open();
}

TEST(ReplyFailureText, NamesTheModelAndTheConversationOnlyWhenAnotherIsShown) {
  const struct {
    const char* label;
    std::optional<xstd::SharedString> name;
    bool shown;
    std::string text;
  } cases[] = {
      {"shown", xstd::SharedString("Trip plans"), true, "The server is overloaded"},
      {"another shown", xstd::SharedString("Trip plans"), false, R"(GPT-4o in "Trip plans": The server is overloaded)"},
      {"another shown, unnamed", std::nullopt, false, R"(GPT-4o in "Untitled": The server is overloaded)"},
  };
  for (const auto& c : cases) {
    // The model and conversation are passed in all three cases, but they appear in the text just
    // when the conversation is not the one shown. A conversation without a name is then called
    // Untitled.
    EXPECT_EQ(xai_chat::reply_failure_text("The server is overloaded", "GPT-4o", c.name, c.shown), c.text) << c.label;
  }
}

// The user has gone on to a new conversation when the reply fails: the
// toast says which model failed where, by the name the sidebar shows.
TEST_F(Replying, AFailureWhileAnotherConversationIsShownNamesTheModelAndTheConversation) {
  const Offered offered = open_ai("gpt-4o");
  open({offered});
  f.update([&](zuda::App& app) {
    const AIChatWindowState& window = state.read(app);
    // The toast takes the conversation's name from the sidebar list, so a preview with the open
    // conversation's id is added by hand. The copied handle still refers to the window's own list.
    auto previews = window.conversation_preview_vec_entity;
    previews.add_entity_object(xmodels::ConversationPreview{.id = window.conversation_entity.read(app).id,
                                                            .name = xstd::SharedString("Trip plans")},
                               app);
  });
  server.route("POST", "/v1/responses",
               Reply::json(401, R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error"}})"));
  type("Where to?");
  send();
  // The section is switched before the test begins to wait for the failure, so the toast is worded
  // while the failing conversation is out of view.
  f.update([&](zuda::App& app) {
    xai_chat::show_section(state.read(app).content_tab, xai_chat::AIChatContentTab::NewConversation, app);
  });
  ASSERT_TRUE(f.serve_until([&](zuda::App& app) { return !toasts(app).empty(); }));
  // The model appears under its display name, taken from the offered model and not from the id
  // that was passed in.
  EXPECT_THAT(toasts(), ElementsAre(fmt::format(R"({} in "Trip plans": Incorrect API key provided)",
                                                offered.model.name().view())));
}

TEST_F(Replying, AStoppedReplyTakesNoMoreItemsAndClosesTheConnection) {
  // The server stays silent after "First", so the stop meets a reply that has some text and is
  // waiting for more. The stored row is awaited first, to make certain that the text came before
  // the stop.
  const auto threads = open({open_ai("gpt-4o")});
  Gate never;
  server.route("POST", "/v1/responses",
               Reply::stream(200, "text/event-stream")
                   .chunk(response_created("resp_s") + response_delta("First"))
                   .hold_until(never)
                   .chunk(response_delta(" second")));
  type("Go");
  send();
  ASSERT_TRUE(serve_until_shown(threads[0], 2));
  const std::int64_t reply_id = messages(threads[0])[1].id;
  ASSERT_TRUE(f.serve_until_stored(reads(fmt::format("SELECT content FROM messages WHERE id = {}", reply_id),
                                         {R"("First")"})));
  // Marked under way, but by this run: reading the conversation meanwhile
  // (another window opening it) shows the reply as it stands, not interrupted.
  EXPECT_THAT(run(f, stored("SELECT count(*) FROM reply_marks")), ElementsAre("1"));
  // This reads the rows as a second window would, into entities separate from the shown ones. They
  // come back Ready even while the mark exists, because the reply belongs to the run that is still
  // going.
  const auto reread =
      ok(finish(f, f.update([&](zuda::App& app) { return chat_db::read_conversation_threads_messages(1, app); })));
  f.update([&](zuda::App& app) {
    ASSERT_EQ(reread.size(), 1u);
    for (const auto& reread_message : reread[0].message_vec_entity.entities(app)) {
      EXPECT_EQ(reread_message.read(app).async_status, AsyncStatus::Ready);
    }
  });

  stop(*this, threads[0], reply_id);
  // The server has more to send and is held, so the connection can close here just because the
  // stop dropped the stream.
  ASSERT_TRUE(f.serve_until([&](zuda::App&) { return server.disconnect_count() == 1; }));
  EXPECT_TRUE(f.serve_until_stored(reads("SELECT count(*) FROM reply_marks", {"0"}))) << "a stop is no interruption";
  // Opened after the disconnect was counted, so " second" has no live connection left to arrive
  // on.
  never.open();
  f.update([&](zuda::App& app) { EXPECT_FALSE(registry(app).has_task(reply_id)); });
  // Whatever the main loop still had to do, nothing reaches the message.
  ASSERT_TRUE(f.serve_until_stored(reads("SELECT 1", {"1"})));
  // A stopped reply keeps what it had: the text "First" and the provider id from the created
  // event. No toast appears, since the user asked for the stop.
  const auto stopped = *message(threads[0], reply_id);
  EXPECT_EQ(stopped.async_status, AsyncStatus::Ready);
  EXPECT_EQ(stored_json(stopped.content), R"("First")");
  EXPECT_THAT(row(reply_id), ElementsAre(R"("First" | resp_s)"));
  EXPECT_THAT(toasts(), IsEmpty());
}

TEST_F(Replying, AReplyWhoseMessageWasDeletedReadsItsStreamToTheEndAndStoresNothing) {
  const auto threads = open({open_ai("gpt-4o")});
  // The gate holds the stream until the row is gone, so the last two deltas arrive for a message
  // that no longer exists.
  Gate deleted;
  server.route("POST", "/v1/responses",
               Reply::stream(200, "text/event-stream")
                   .chunk(response_delta("First"))
                   .hold_until(deleted)
                   .chunk(response_delta(" second"))
                   .chunk(response_delta(" third")));
  xlog::testing::LogCapture log;
  type("Go");
  send();
  ASSERT_TRUE(serve_until_shown(threads[0], 2));
  const std::int64_t reply_id = messages(threads[0])[1].id;
  ASSERT_TRUE(f.serve_until_stored(reads(fmt::format("SELECT content FROM messages WHERE id = {}", reply_id),
                                         {R"("First")"})));
  // Deleting the message does not cancel its reply, unlike a stop. The task reads on and finds
  // nothing to update.
  f.update([&](zuda::App& app) { xai_chat::delete_message(threads[0], reply_id, state, app); });
  ASSERT_TRUE(f.serve_until_stored(reads(fmt::format("SELECT count(*) FROM messages WHERE id = {}", reply_id), {"0"})));
  deleted.open();
  // The log line is the sign of the end here, because there is no message left whose status could
  // be awaited.
  ASSERT_TRUE(f.serve_until([&](zuda::App&) { return count_of(log.messages(xlog::Level::Debug), kCompleted) == 1; }));
  // The one remaining row is the user's message. A count of two would mean that a late delta had
  // stored the reply again.
  EXPECT_THAT(run(f, stored("SELECT count(*) FROM messages")), ElementsAre("1"));
  EXPECT_THAT(toasts(), IsEmpty());
}

// What the input holds: its text, the transient text, the attachments' names.
struct Input {
  // The typed text lives in two places, the text area and the transient conversation, and a send
  // has to keep or empty both together. Holding both here lets one comparison cover them.
  std::string text_area;
  std::optional<std::string> message_content;
  std::vector<std::string> attachments;
  bool is_web_search_enabled = false;

  // The defaulted comparison takes in each member, so a field added to this struct is compared
  // without further change.
  friend bool operator==(const Input&, const Input&) = default;
  // Gives a failed comparison a readable form. A missing message_content is printed as the word
  // none, so in the output it looks the same as that text typed by a user.
  friend std::ostream& operator<<(std::ostream& out, const Input& input) {
    return out << fmt::format("{:?} {:?} [{}] {}", input.text_area, input.message_content.value_or("none"),
                              fmt::join(input.attachments, ", "), input.is_web_search_enabled);
  }
};

// Everything is read within one update, so the parts belong to the same moment and no event can
// change the input between them.
Input input_of(Replies& t) {
  return t.f.update([&](zuda::App& app) {
    const auto& window = t.state.read(app);
    const auto& transient = window.transient_conversation_entity.read(app);
    Input input{.text_area = window.conversation_input_text_area.read(app).state_ref()->text.to_string(),
                .message_content = transient.message_content ? std::optional(std::string(*transient.message_content))
                                                             : std::nullopt,
                .attachments = {},
                .is_web_search_enabled = transient.is_web_search_enabled};
    for (const auto& file : transient.file_path_vec_entity.entities(app)) {
      // Just the file name is kept, so two attachments with the same name in different directories
      // would compare as equal.
      input.attachments.push_back(file.read(app).filename());
    }
    return input;
  });
}

TEST_F(Replying, ARefusedSendKeepsWhatWasTypedAndAttached) {
  const fs::path notes = put_file(f.home.temp.path() / "notes.txt", "my notes");
  // Types the text with an attachment, takes a picture of the input, sends, and expects the same
  // input and exactly one new toast. The checks follow the send directly, with no serving in
  // between, because a refusal happens within the send itself.
  const auto refused = [&](std::string text, std::string_view toast) {
    SCOPED_TRACE(toast);
    const auto shown = toasts().size();
    type(text, {notes});
    const Input before = input_of(*this);
    send();
    EXPECT_EQ(input_of(*this), before);
    const auto now = toasts();
    ASSERT_EQ(now.size(), shown + 1);
    EXPECT_EQ(now.back(), toast);
    // Clear the input for the next case.
    f.update([&](zuda::App& app) {
      auto attachments = state.read(app).transient_conversation_entity.read(app).file_path_vec_entity;
      attachments.clear(app);
    });
  };
  // The cases build on each other and follow the window's progress: no conversation at all, then
  // one with an id but no threads, then an open thread with a blank message. Each gets past the
  // check that refused the one before it.
  refused("Hello", "Unable to find conversation");
  // A conversation whose threads are still being read.
  f.update([&](zuda::App& app) {
    state.read(app).conversation_entity.update(
        app, [](xmodels::Conversation& open, zuda::Context<xmodels::Conversation>&) { open.id = 5; });
  });
  refused("Hello", "Unable to proceed with empty conversation threads");
  open({lm_studio()});
  refused(" \t\n ", "Please enter a message");
  // No refusal may leave a trace, so neither a request nor a row is expected after all three.
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_THAT(run(f, stored("SELECT count(*) FROM messages")), ElementsAre("0"));
}

TEST_F(Replying, ASendTakesTheConversationsSearchSwitchAndGivesEveryThreadTheAttachmentsInOrder) {
  // The two threads use different models on the same route, so both get the same answer and any
  // difference in their user messages would come from the send.
  const auto threads = open({lm_studio(), lm_studio("second-model")}, true);
  server.route("POST", "/v1/chat/completions", completion_stream({"Done"}, 3));
  server.route("GET", "/r1", Reply::text(200, "result one", "text/html"));
  // The search results page links to a second page on the same server, so the search and the
  // fetching of its result both stay local. That page's text becomes the body of the link part
  // below.
  server.route("GET", "/html",
               Reply::text(200, fmt::format(R"(<a class="result__a" href="{}">1</a>)", server.url("/r1")), "text/html"));
  const fs::path first = put_file(f.home.temp.path() / "first.txt", "alpha");
  // The .md ending is deliberate: this attachment is expected back as a .txt part under its own
  // name, second.
  const fs::path second = put_file(f.home.temp.path() / "second.md", "beta");
  type("  Compare  ", {first, second});
  f.update([&](zuda::App& app) {
    state.read(app).transient_conversation_entity.update(
        app, [](xai_chat::TransientConversation& transient, zuda::Context<xai_chat::TransientConversation>&) {
          // The input's switch is turned on before the send so that its reset is visible: the
          // emptied input checked after the send has it off again.
          transient.is_web_search_enabled = true;
        });
  });
  send();
  // The text area's event sets the emptied text again once the update ends.
  EXPECT_EQ(input_of(*this), (Input{.text_area = "", .message_content = "", .attachments = {}}));

  for (const auto thread : threads) {
    ASSERT_TRUE(serve_until_shown(thread, 2));
    const auto shown = messages(thread);
    ASSERT_TRUE(serve_until_completed(thread, shown[1].id));
    const auto user = *message(thread, shown[0].id);
    ASSERT_TRUE(user.content.has_value());
    // The text as typed, the search result, then the attachments in order.
    EXPECT_THAT(summary(*user.content),
                ElementsAre("text:   Compare  ", "link " + server.url("/r1") + ": result one", "file .txt Txt first",
                            "file .txt Txt second"))
        << thread;
    EXPECT_EQ(stored_json(message(thread, shown[1].id)->content), R"("Done")");
  }
  const auto requests = server.requests();
  // Each thread runs a search of its own, so two threads give two requests for the results page.
  EXPECT_EQ(std::ranges::count_if(requests, [](const auto& request) { return request.path() == "/html"; }), 2);
  EXPECT_THAT(toasts(), IsEmpty());
}

TEST_F(Replying, AnAttachmentReplacedByALinkToADeviceBeforeSendIsRefusedInAToast) {
  const auto threads = open({lm_studio()});
  const fs::path notes = put_file(f.home.temp.path() / "notes.txt", "my notes");
  type("Read this", {notes});
  // The swap falls between attaching and sending, so a check made when the file was attached would
  // not notice it. The device has no end, and reading it like a file would not finish.
  fs::remove(notes);
  fs::create_symlink("/dev/zero", notes);
  send();
  ASSERT_TRUE(f.serve_until([&](zuda::App& app) { return !toasts(app).empty(); }));
  EXPECT_THAT(toasts(), ElementsAre(R"("notes.txt" is not a regular file)"));
  // The reply is given up before the provider is asked, and nothing is copied into the files
  // directory. The user's text is still shown, without the attachment.
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_TRUE(fs::is_empty(files_dir()));
  EXPECT_EQ(stored_json(messages(threads[0])[0].content), R"("Read this")");
}

TEST_F(Replying, AnImageThreadStoresTheGeneratedFilesAsItsReply) {
  const auto threads = open({open_ai("gpt-image-1")});
  // Two images come back although the request asks for one, and both must be kept in the order in
  // which they were sent.
  server.route("POST", "/v1/images/generations", Reply::json(200, gpt_image_reply({kPng, kJpeg})));
  type("A cat");
  send();
  ASSERT_TRUE(serve_until_shown(threads[0], 2));
  const std::int64_t reply_id = messages(threads[0])[1].id;
  ASSERT_TRUE(serve_until_completed(threads[0], reply_id));
  const auto reply = *message(threads[0], reply_id);
  ASSERT_TRUE(reply.content.has_value());
  EXPECT_THAT(summary(*reply.content), ElementsAre("file .png Png -", "file .jpg Jpg -"));
  // The files are read back through the paths in the reply, so their names, their directory and
  // their bytes are checked together.
  std::vector<std::string> written;
  for (const auto& part : std::get<ai::api::Content::Parts>(reply.content->form())) {
    const fs::path path(std::get<ai::api::File>(part).path.view());
    EXPECT_TRUE(is_uuid_name(path)) << path;
    EXPECT_EQ(path.parent_path(), files_dir());
    written.push_back(read_file(path));
  }
  EXPECT_THAT(written, ElementsAre(kPng, kJpeg));
  ASSERT_TRUE(f.serve_until_stored(reads(fmt::format("SELECT coalesce(content, 'NULL') || ' | ' || "
                                                     "coalesce(provider_message_id, 'NULL') FROM messages WHERE id = {}",
                                                     reply_id),
                                         {stored_json(reply.content) + " | NULL"})));
  // One request yields the whole reply. The body is checked for the count and the size, which the
  // user did not choose in this test.
  ASSERT_EQ(server.request_count(), 1u);
  EXPECT_THAT(server.requests()[0].body, ::testing::HasSubstr(R"("n":1)"));
  EXPECT_THAT(server.requests()[0].body, ::testing::HasSubstr(R"("size":"1024x1024")"));
  EXPECT_THAT(toasts(), IsEmpty());
}

TEST_F(Replying, AnImageModelOfAProviderWithoutImagesIsRefusedInAToast) {
  Offered images_elsewhere = lm_studio();
  // The provider stays as it was and just the model is replaced, which pairs an image model with a
  // provider that cannot serve one.
  images_elsewhere.model = ai::api::ImageModel{.id = xstd::SharedString("pixels"), .name = xstd::SharedString("Pixels"),
                                               .is_enabled = true};
  const auto threads = open({images_elsewhere});
  type("A cat");
  send();
  ASSERT_TRUE(serve_until_shown(threads[0], 2));
  const std::int64_t reply_id = messages(threads[0])[1].id;
  ASSERT_TRUE(serve_until_completed(threads[0], reply_id));
  ASSERT_TRUE(f.serve_until([&](zuda::App& app) { return !toasts(app).empty(); }));
  EXPECT_THAT(toasts(), ElementsAre("LM Studio does not support image request"));
  // The reply message exists and completes even though no request was made. Its content is absent,
  // not an empty text, and the stored row is NULL in both columns.
  EXPECT_EQ(message(threads[0], reply_id)->content, std::nullopt);
  EXPECT_THAT(row(reply_id), ElementsAre("NULL | NULL"));
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(Replying, AnImageReplyStoppedDuringItsRequestWritesNoFile) {
  const auto threads = open({open_ai("gpt-image-1")});
  Gate never;
  // The response head itself is held back, so the stop falls while the request is waiting for its
  // answer, before there are any bytes to write.
  server.route("POST", "/v1/images/generations",
               Reply::json(200, gpt_image_reply({kPng})).hold_head_until(never));
  type("A cat");
  send();
  // The stop must meet a request that is really under way, so the test waits until the server has
  // counted it. Both messages are already in the thread by then.
  ASSERT_TRUE(f.serve_until([&](zuda::App&) { return server.request_count() == 1; }));
  const std::int64_t reply_id = messages(threads[0])[1].id;
  stop(*this, threads[0], reply_id);
  ASSERT_TRUE(f.serve_until([&](zuda::App&) { return server.disconnect_count() == 1; }));
  never.open();
  // A trivial query served through the database gives work still queued at the stop its turn, so
  // that a late write would show in the checks below.
  ASSERT_TRUE(f.serve_until_stored(reads("SELECT 1", {"1"})));
  EXPECT_EQ(message(threads[0], reply_id)->async_status, AsyncStatus::Ready);
  EXPECT_EQ(message(threads[0], reply_id)->content, std::nullopt);
  // No file may be left behind, because no message would refer to it.
  EXPECT_TRUE(fs::is_empty(files_dir()));
  EXPECT_THAT(row(reply_id), ElementsAre("NULL | NULL"));
}

}  // namespace
}  // namespace lomira_ai_chat::tests
