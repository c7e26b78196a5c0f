/*
 * Feeds server-sent event text to reply_stream and compares the items it gives, written as strings
 * such as "text: hi" or "error: m", with expected lists. The first test serves the text over HTTP
 * from a local server through fetch_items, so that the network can cut it at varied places; the
 * others hand it over as one scripted body through items_of. The JSON payloads come from a few
 * small builders and constants that the tests share. The logging tests install a LogCapture before
 * the stream runs and read the mapper's records from it afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "ai/responses_api/response_stream.h"
#include "http_client/testing/byte_cuts.h"
#include "http_client/testing/test_server.h"
#include "provider/support.h"
#include "stream_http_client/testing/harness.h"
#include "xlog/testing/log_capture.h"

namespace ai::responses_api {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using http_client::testing::Reply;
using http_client::testing::TestServer;
using provider::tests::collect;
using provider::tests::describe;
using provider::tests::ScriptedBody;
using provider::tests::wait;
using zuda::future::Future;

// The response object that lifecycle puts into its events; its id is what comes out as "id:
// resp_1". It is passed to fmt as an argument, so its braces are not doubled. It has to be defined
// above kStream, which is built from it at start-up: objects at namespace scope are initialised in
// the order they are defined within a file.
const std::string kResponse =
    R"({"created_at":1741476542,"id":"resp_1","incomplete_details":null,"instructions":null,"max_output_tokens":null,)"
    R"("metadata":{},"model":"gpt-4o-2024-08-06","output":[],"parallel_tool_calls":true,"previous_response_id":null,)"
    R"("reasoning":{"effort":null,"summary":null},"service_tier":"auto","status":"in_progress","temperature":1.0,)"
    R"("text":{"format":{"type":"text"}},"tool_choice":"auto","tools":[],"top_p":1.0,"truncation":"disabled",)"
    R"("usage":null,"store":true,"user":null})";

// In the format string {{ and }} stand for single braces and each {} takes the next argument, so
// lifecycle("response.created", 0) begins with {"type":"response.created","sequence_number":0. The
// response goes in as an object, without quotes around it.
std::string lifecycle(std::string_view type, int sequence) {
  return fmt::format(R"({{"type":"{}","sequence_number":{},"response":{}}})", type, sequence, kResponse);
}

// `text` lands between JSON quotes unescaped, so it must not hold a quote, a backslash or a
// control character. delta("hi", 1) ends in "delta":"hi","sequence_number":1}.
std::string delta(std::string_view text, int sequence) {
  return fmt::format(
      R"({{"type":"response.output_text.delta","item_id":"msg_1","output_index":0,"content_index":0,"delta":"{}","sequence_number":{}}})",
      text, sequence);
}

// `members` is raw JSON placed after the comma that follows the id, so it must hold at least one
// member and no trailing comma. Of the five closing braces in the format the first ends the
// placeholder and the other four give two, which close the item and the event.
std::string image_call_done(std::string_view members) {
  return fmt::format(
      R"({{"type":"response.output_item.done","output_index":0,"sequence_number":7,"item":{{"type":"image_generation_call","id":"ig_1",{}}}}})",
      members);
}

// Used both when the item is added and when it is done. Its content is empty, and neither event
// gives an item in kItems.
const std::string kMessageItem =
    R"({"type":"message","id":"msg_1","status":"in_progress","role":"assistant","content":[]})";
// The empty text is not dropped: the content_part.added event that carries this part accounts for
// the bare "text: " in kItems.
const std::string kTextPart = R"({"type":"output_text","text":"","annotations":[]})";

// A reply as the service streams it: "event:" lines, blank lines between events.
const std::string kStream =
    "event: response.created\n"
    "data: " + lifecycle("response.created", 0) + "\n\n"
    "event: response.in_progress\n"
    "data: " + lifecycle("response.in_progress", 1) + "\n\n"
    "event: response.output_item.added\n"
    "data: {\"type\":\"response.output_item.added\",\"output_index\":0,\"sequence_number\":2,\"item\":" + kMessageItem +
    "}\n\n"
    "event: response.content_part.added\n"
    "data: {\"type\":\"response.content_part.added\",\"item_id\":\"msg_1\",\"output_index\":0,\"content_index\":0,"
    "\"part\":" + kTextPart + ",\"sequence_number\":3}\n\n"
    "event: response.output_text.delta\n"
    "data: " + delta("Grüße", 4) + "\n\n"
    "event: response.output_text.delta\n"
    "data: " + delta(", 日本", 5) + "\n\n"
    "event: response.output_text.delta\n"
    "data: " + delta(" 😀", 6) + "\n\n"
    "event: response.output_text.done\n"
    "data: {\"type\":\"response.output_text.done\",\"item_id\":\"msg_1\",\"output_index\":0,\"content_index\":0,"
    "\"text\":\"Grüße, 日本 😀\",\"sequence_number\":7}\n\n"
    "event: response.content_part.done\n"
    "data: {\"type\":\"response.content_part.done\",\"item_id\":\"msg_1\",\"output_index\":0,\"content_index\":0,"
    "\"part\":{\"type\":\"output_text\",\"text\":\"Grüße, 日本 😀\",\"annotations\":[]},\"sequence_number\":8}\n\n"
    "event: response.output_item.done\n"
    "data: {\"type\":\"response.output_item.done\",\"output_index\":0,\"sequence_number\":9,\"item\":" + kMessageItem +
    "}\n\n"
    "event: response.completed\n"
    "data: " + lifecycle("response.completed", 10) + "\n\n";

// What kStream maps to: the created event gives the id, the start of the part its empty text, and
// the three deltas a text each. The in_progress event repeats resp_1 without giving a second id,
// and the done events repeat the full text without giving it again, so the joined texts hold the
// reply exactly once.
const std::vector<std::string> kItems = {"id: resp_1", "text: ", "text: Grüße", "text: , 日本", "text:  😀"};

// Compared as a whole with a record's target, not as a prefix. If the mapper logged under another
// target, mapper_lines would come back empty.
constexpr std::string_view kStreamTarget =
    "ai::provider::open_ai::language_model::responses_api::response::response_stream";

// The debug lines of the event mapper.
// The mapper's lines at `level`, or at debug and trace.
std::vector<std::string> mapper_lines(const xlog::testing::LogCapture& capture,
                                      std::optional<xlog::Level> level = std::nullopt) {
  std::vector<std::string> lines;
  for (const auto& record : capture.records()) {
    // With a level given, only records of exactly that level pass, not more severe ones. Records
    // keep the order in which they were captured, which lets the tests address lines by index.
    const bool at_level = level ? record.level == *level
                                : record.level == xlog::Level::Debug || record.level == xlog::Level::Trace;
    if (at_level && record.target == kStreamTarget) lines.push_back(record.message);
  }
  return lines;
}

// The body arrives as a single chunk and without HTTP, so a failure here points at the mapping and
// not at how the chunks were joined.
std::vector<std::string> items_of(std::string body) {
  return wait(collect(reply_stream(ScriptedBody::of({std::move(body)}))));
}

// A coroutine that the harness runs to its end. `url` is taken by value so that the coroutine owns
// it while suspended; `client` is only pointed to and must outlive the run. A failed request comes
// back as one "request failed: " item, which then shows up in the comparison with kItems, since
// gtest's fatal assertions use a plain return and cannot stand in a coroutine.
Future<std::vector<std::string>> fetch_items(const stream_http_client::StreamHttpClient* client, std::string url) {
  auto sending = client->get(url, {}, false);
  auto response = co_await std::move(sending);
  if (!response) co_return std::vector<std::string>{"request failed: " + response.error().message()};
  auto items = collect(reply_stream(std::move(response->body)));
  co_return co_await std::move(items);
}

// The uncut reply goes first, so that a mistake in the stream or in kItems shows under "whole"
// before any cutting is involved. The deltas hold characters of two, three and four bytes, so a
// cut may fall inside a character as well as inside a line or between two events.
TEST(ReplyStream, AHandWrittenReplyGivesItsIdAndTextsWhereverTheNetworkCutsIt) {
  TestServer server;
  stream_http_client::testing::Harness harness;
  const std::string url = server.url("/v1/responses");
  const std::chrono::milliseconds gap(1);
  server.route("GET", "/v1/responses", Reply::event_stream({kStream}));
  ASSERT_EQ(harness.run(fetch_items(&harness.client, url)), kItems) << "whole";
  // The seed decides the cuts, so the seed named in a failure is enough to repeat it. The gap is
  // there to keep the chunks from arriving together, which would hide the cuts from the reader.
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    server.route("GET", "/v1/responses",
                 Reply::event_stream(http_client::testing::split_randomly(kStream, seed, 64), gap));
    ASSERT_EQ(harness.run(fetch_items(&harness.client, url)), kItems) << "seed " << seed;
  }
}

// Each case is one data line without an "event:" line, so the mapping has to rest on the type
// inside the JSON. An empty list means that the event is taken without a word, which is not the
// same as `invalid`, the error for a payload that lacks something needed.
TEST(ReplyStream, MapperTable) {
  const std::string invalid = "error: Unexpected error: Invalid response format";
  struct Case {
    const char* label;
    std::string data;
    std::vector<std::string> items;
  };
  // Pairs of cases mark what is required: a delta without sequence_number still gives its text,
  // while one without its delta gives `invalid`. Likewise a failed reply gives its error's
  // message, and with a null error falls back to "The reply failed". The queued event carries a
  // number where a response belongs and is still accepted.
  const std::vector<Case> cases = {
      {"a finished image generation call gives its picture",
       image_call_done(R"("status":"completed","result":"iVBORw0KGgo")"),
       {R"(item: Response { provider_message_id: None, content: Some(Parts([Base64File { base64_file: Base64File { base64: "iVBORw0KGgo" } }])) })"}},
      {"one without result gives nothing", image_call_done(R"("status":"generating")"), {}},
      {"a finished function call gives nothing",
       R"({"type":"response.output_item.done","output_index":0,"sequence_number":7,"item":{"type":"function_call","arguments":"{}","call_id":"c","name":"f"}})",
       {}},
      {"an error event gives its message",
       R"({"type":"error","code":"rate_limit_exceeded","message":"Slow down.","param":null,"sequence_number":3})",
       {"error: Slow down."}},
      {"a refusal part gives nothing: its text comes in deltas",
       R"({"type":"response.content_part.added","item_id":"m","output_index":0,"content_index":0,"part":{"type":"refusal","refusal":"no"},"sequence_number":1})",
       {}},
      {"a queued event with anything beside it", R"({"type":"response.queued","response":7,"x":[1]})", {}},
      {"a refusal delta gives its text",
       R"({"type":"response.refusal.delta","item_id":"m","output_index":0,"content_index":0,"delta":"I can't."})",
       {"text: I can't."}},
      {"a delta without sequence_number",
       R"({"type":"response.output_text.delta","item_id":"m","output_index":0,"content_index":0,"delta":"x"})",
       {"text: x"}},
      {"a delta without its delta",
       R"({"type":"response.output_text.delta","item_id":"m","output_index":0,"content_index":0})", {invalid}},
      {"a part of an unknown type gives nothing",
       R"({"type":"response.content_part.added","item_id":"r","output_index":0,"content_index":0,"part":{"type":"reasoning_text","text":"Hm"}})",
       {}},
      {"a failed reply gives its error's message",
       R"({"type":"response.failed","response":{"id":"r","created_at":1,"model":"m","output":[],"status":"failed",)"
       R"("error":{"code":"server_error","message":"The server had an error."}}})",
       {"error: The server had an error."}},
      {"a failed reply without an error",
       R"({"type":"response.failed","response":{"id":"r","created_at":1,"model":"m","output":[],"error":null}})",
       {"error: The reply failed"}},
      {"an incomplete reply gives why it stopped",
       R"({"type":"response.incomplete","response":{"id":"r","created_at":1,"model":"m","output":[],)"
       R"("incomplete_details":{"reason":"max_output_tokens"}}})",
       {"error: The reply was cut short: max_output_tokens"}},
      {"a completed response with a null temperature",
       R"({"type":"response.completed","sequence_number":9,"response":{"id":"r","created_at":1,"model":"m","output":[],"temperature":null}})",
       {}},
  };
  // The body ends in a single newline with no blank line after it, so the event has to be given
  // out all the same. EXPECT lets the remaining cases run after a failure, and the label tells
  // which one failed.
  for (const auto& c : cases) EXPECT_EQ(items_of("data: " + c.data + "\n"), c.items) << c.label;
}

// Three unknown events of two types give two log lines. The known delta between them still
// arrives, so skipping an event does not end the stream.
TEST(ReplyStream, AnUnknownEventIsSkippedAndLoggedOncePerType) {
  // The types are met nowhere else in this executable: the memory of types met
  // lasts as long as the process, and the tests share one.
  xlog::testing::LogCapture capture;
  EXPECT_THAT(items_of("data: {\"type\":\"response.hologram.delta\",\"delta\":\"x\"}\n"
                       "data: " + delta("after", 1) + "\n"
                       "data: {\"type\":\"response.hologram.delta\",\"delta\":\"y\"}\n"
                       "data: {\"type\":\"response.hologram.done\"}\n"),
              ElementsAre("text: after"));
  std::vector<std::string> skipped;
  for (const auto& record : capture.records()) {
    if (record.message.starts_with("skip_unknown_type")) skipped.push_back(record.message);
  }
  // ElementsAre fixes number and order, so a second line for response.hologram.delta would fail
  // here.
  EXPECT_THAT(skipped, ElementsAre("skip_unknown_type, type=\"response.hologram.delta\"",
                                   "skip_unknown_type, type=\"response.hologram.done\""));
}

// Four events give five lines: the created event is logged with its id on a line of its own, the
// text delta with its text on another, the finished picture on one line, and the error event adds
// none. The picture's sixteen characters appear as the first eight followed by dots.
TEST(ReplyStream, DebugLines) {
  xlog::testing::LogCapture capture;
  EXPECT_THAT(items_of("data: " + lifecycle("response.created", 0) + "\n"
                       "data: " + delta("hi", 1) + "\n"
                       "data: " + image_call_done(R"("status":"completed","result":"0123456789abcdef")") + "\n"
                       "data: {\"type\":\"error\",\"code\":\"c\",\"message\":\"m\",\"sequence_number\":3}\n"),
              ElementsAre("id: resp_1", "text: hi", ::testing::StartsWith("item: "), "error: m"));
  const auto lines = mapper_lines(capture);
  // Fatal on purpose: the lines below are read by index and must exist.
  ASSERT_EQ(lines.size(), 5u);
  // Only the beginning is compared, which leaves the many remaining fields of the response out of
  // this test.
  EXPECT_THAT(lines[0], ::testing::StartsWith("response_stream=ResponseCreated { sequence_number: 0, response: "
                                              "Response { created_at: 1741476542, id: \"resp_1\""));
  EXPECT_EQ(lines[1], "response.id=\"resp_1\"");
  EXPECT_EQ(lines[2],
            "response_stream=ResponseOutputTextDelta { item_id: \"msg_1\", output_index: 0, content_index: 0, "
            "delta: \"hi\", sequence_number: 1 }");
  EXPECT_EQ(lines[3], "item_id=\"msg_1\", delta=\"hi\"");
  // The reply's text is traced, never logged at debug.
  EXPECT_THAT(mapper_lines(capture, xlog::Level::Debug), ElementsAre("response.id=\"resp_1\""));
  // A picture never reaches the log whole.
  EXPECT_EQ(lines[4],
            "response_stream=ResponseOutputItemDone { item: ImageGenerationCall { id: \"ig_1\", status: Completed, "
            "result: Some(\"01234567...\"), revised_prompt: None, size: None, output_format: None, quality: None }, "
            "output_index: 0, sequence_number: 7 }");
}

// Text that comes with the start of a part is given out like a delta, but logged as text= where a
// delta is logged as delta=. Contains leaves the other mapper lines unchecked.
TEST(ReplyStream, ContentPartStartsLogTheirText) {
  xlog::testing::LogCapture capture;
  EXPECT_THAT(items_of("data: {\"type\":\"response.content_part.added\",\"item_id\":\"msg_1\",\"output_index\":0,"
                       "\"content_index\":0,\"part\":{\"type\":\"output_text\",\"text\":\"Hi\",\"annotations\":[]},"
                       "\"sequence_number\":3}\n"),
              ElementsAre("text: Hi"));
  EXPECT_THAT(mapper_lines(capture), ::testing::Contains("item_id=\"msg_1\", text=\"Hi\""));
}

}  // namespace
}  // namespace ai::responses_api
