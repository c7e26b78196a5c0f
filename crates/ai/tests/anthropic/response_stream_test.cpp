/*
 * Checks which items the Anthropic reply reader gives for a stream of server-sent events. One test
 * feeds it single events from memory and pins the outcome of each; the other serves a whole reply
 * over HTTP, cut at random places, and expects the same items every time. Both collect the output
 * into strings that start with "text: " or "error: ", so results compare as plain lists.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "ai/anthropic/response_stream.h"
#include "ai/provider/line_stream.h"
#include "http_client/testing/byte_cuts.h"
#include "http_client/testing/test_server.h"
#include "provider/support.h"
#include "stream_http_client/testing/harness.h"

namespace ai::anthropic {
namespace {

using provider::tests::collect;
using provider::tests::ScriptedBody;
using provider::tests::wait;

// The item for an event whose JSON lacks a required member or holds a value of the wrong kind.
const std::string kUnreadable = "error: " + std::string(provider::kInvalidResponseFormat);

std::vector<std::string> items_of(const std::string& body) {
  return wait(collect(response_stream(ScriptedBody::of({body}))));
}

// Events, blocks and deltas of an unknown type are passed over without an item, but a known type
// must be complete: a text block without its text or a message_delta without usage is an error.
// Extra members, like the one in message_stop, are ignored.
TEST(AnthropicResponseStream, WhatEachEventGives) {
  struct Case {
    std::string label;
    // The JSON of one event. Its members may come in another order, as in the text delta case,
    // where both types stand last.
    std::string data;
    std::vector<std::string> items;
  };
  // Text blocks inside a message_start are joined, "Hel" and "lo" to "Hello", and the tool use
  // between them is skipped. The start of an empty text block still gives an empty text item,
  // while thinking, signatures and tool input give none. An index must be a whole number from zero
  // up, so -1 and 1.5 are refused. The stop reason refusal becomes an error, end_turn does not.
  const std::vector<Case> cases = {
      {"message_start without blocks",
       R"({"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant","model":"claude-opus-4-5","content":[],"usage":{"input_tokens":9}}})",
       {}},
      {"message_start holding text",
       R"({"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant","model":"m","content":)"
       R"([{"type":"text","text":"Hel"},{"type":"tool_use","id":"t","name":"n","input":[1]},{"type":"text","text":"lo"}]}})",
       {"text: Hello"}},
      {"message_start without model", R"({"type":"message_start","message":{"id":"m","type":"message","role":"assistant","content":[]}})",
       {kUnreadable}},
      {"text block start", R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})",
       {"text: "}},
      {"thinking block start",
       R"({"type":"content_block_start","index":0,"content_block":{"type":"thinking","thinking":"","signature":""}})", {}},
      {"tool use block start",
       R"({"type":"content_block_start","index":1,"content_block":{"type":"tool_use","id":"t","name":"n","input":"x"}})", {}},
      {"a block of an unknown type", R"({"type":"content_block_start","index":0,"content_block":{"type":"compaction","x":[]}})",
       {}},
      {"a text block without its text", R"({"type":"content_block_start","index":0,"content_block":{"type":"text"}})",
       {kUnreadable}},
      {"text delta", R"({"index":1,"delta":{"text":"a \"b\"","type":"text_delta"},"type":"content_block_delta"})",
       {"text: a \"b\""}},
      {"thinking delta", R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"hm"}})", {}},
      {"signature delta", R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"s"}})", {}},
      {"input json delta", R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"{"}})", {}},
      {"a delta of an unknown type", R"({"type":"content_block_delta","index":0,"delta":{"type":"citations_delta"}})", {}},
      {"negative index", R"({"type":"content_block_delta","index":-1,"delta":{"type":"text_delta","text":"x"}})", {kUnreadable}},
      {"fractional index", R"({"type":"content_block_stop","index":1.5})", {kUnreadable}},
      {"block stop", R"({"type":"content_block_stop","index":0})", {}},
      {"message_delta", R"({"type":"message_delta","delta":{"stop_reason":"end_turn","stop_sequence":null},"usage":{}})", {}},
      {"message_delta without usage", R"({"type":"message_delta","delta":{}})", {kUnreadable}},
      {"a refusal ends the reply",
       R"({"type":"message_delta","delta":{"stop_reason":"refusal","stop_sequence":null},"usage":{"output_tokens":3}})",
       {"error: The reply was stopped: refusal"}},
      {"message_stop", R"({"type":"message_stop","extra":1})", {}},
      {"ping", R"({"type":"ping"})", {}},
      {"error", R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"},"request_id":"req_1"})",
       {"error: Overloaded"}},
      {"error without request_id", R"({"type":"error","error":{"type":"api_error","message":"Internal server error"}})",
       {"error: Internal server error"}},
      {"error without message", R"({"type":"error","error":{"type":"api_error"}})", {kUnreadable}},
      {"an event of an unknown type", R"({"type":"message_pause","at":1})", {}},
  };
  // No event name comes before the data line and no blank line after it, so the reader has to go
  // by the type inside the JSON.
  for (const auto& c : cases) EXPECT_EQ(items_of("data: " + c.data + "\n"), c.items) << c.label;
}

// A reply as the service streams it, with a thinking block before the text.
const std::string kStream =
    "event: message_start\n"
    "data: {\"type\":\"message_start\",\"message\":{\"id\":\"msg_01\",\"type\":\"message\",\"role\":\"assistant\","
    "\"model\":\"claude-sonnet-4-5\",\"content\":[],\"stop_reason\":null,\"usage\":{\"input_tokens\":12,"
    "\"output_tokens\":1}}}\n"
    "\n"
    "event: content_block_start\n"
    "data: {\"type\":\"content_block_start\",\"index\":0,\"content_block\":{\"type\":\"thinking\",\"thinking\":\"\","
    "\"signature\":\"\"}}\n"
    "\n"
    "event: content_block_delta\n"
    "data: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"thinking_delta\",\"thinking\":\"Let "
    "me think\"}}\n"
    "\n"
    "event: content_block_delta\n"
    "data: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"signature_delta\",\"signature\":"
    "\"EqQB\"}}\n"
    "\n"
    "event: content_block_stop\n"
    "data: {\"type\":\"content_block_stop\",\"index\":0}\n"
    "\n"
    "event: content_block_start\n"
    "data: {\"type\":\"content_block_start\",\"index\":1,\"content_block\":{\"type\":\"text\",\"text\":\"\"}}\n"
    "\n"
    "event: ping\n"
    "data: {\"type\": \"ping\"}\n"
    "\n"
    "event: content_block_delta\n"
    "data: {\"type\":\"content_block_delta\",\"index\":1,\"delta\":{\"type\":\"text_delta\",\"text\":\"Grüße, \"}}\n"
    "\n"
    "event: content_block_delta\n"
    "data: {\"type\":\"content_block_delta\",\"index\":1,\"delta\":{\"type\":\"text_delta\",\"text\":\"日本 😀\"}}\n"
    "\n"
    "event: content_block_stop\n"
    "data: {\"type\":\"content_block_stop\",\"index\":1}\n"
    "\n"
    "event: message_delta\n"
    "data: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"end_turn\",\"stop_sequence\":null},"
    "\"usage\":{}}\n"
    "\n"
    "event: message_stop\n"
    "data: {\"type\":\"message_stop\"}\n"
    "\n";
// The start of the text block gives the empty item and each of the two text deltas one more. The
// thinking block, the ping and the closing events add nothing.
const std::vector<std::string> kStreamItems = {"text: ", "text: Grüße, ", "text: 日本 😀"};

// The url is taken by value because a reference could dangle while the coroutine is suspended; the
// client is borrowed and must outlive the run. A failed request comes back as an item, so the
// comparison prints its message.
provider::tests::Future<std::vector<std::string>> fetch_items(const stream_http_client::StreamHttpClient* client,
                                                              std::string url) {
  auto sending = client->get(url, {}, false);
  auto response = co_await std::move(sending);
  if (!response) co_return std::vector<std::string>{"request failed: " + response.error().message()};
  auto items = collect(response_stream(std::move(response->body)));
  co_return co_await std::move(items);
}

// The reply holds characters of two, three and four bytes (ü, 日, 😀), so a cut can fall inside a
// character as well as inside a line or between the two line ends that close an event. The items
// must not depend on where it falls.
TEST(AnthropicResponseStream, AStreamCutAnywhereOnTheWire) {
  using http_client::testing::Reply;
  // Declared before the harness, so it is destroyed after it and is still there for the client's
  // whole life.
  http_client::testing::TestServer server;
  stream_http_client::testing::Harness harness;
  const std::string url = server.url("/v1/messages");
  // The gap keeps the pieces apart on the wire, so each cut reaches the reader.
  const std::chrono::milliseconds gap(1);
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    server.route("GET", "/v1/messages",
                 Reply::event_stream(http_client::testing::split_randomly(kStream, seed, 48), gap));
    // The test ends at the first seed that fails, and the message names it so that round can be
    // run alone.
    ASSERT_EQ(harness.run(fetch_items(&harness.client, url)), kStreamItems) << "seed " << seed;
  }
}

}  // namespace
}  // namespace ai::anthropic
