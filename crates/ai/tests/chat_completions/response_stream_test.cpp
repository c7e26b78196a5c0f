/*
 * Plays scripted event-stream bodies through two response streams, the chat-completions one and
 * the OpenRouter one, and compares what comes out as strings such as "text: Hi" or "error: ...".
 * The JSON of an event is built from the inside out: a delta goes into a choice, the choices into
 * a chunk, and the chunk behind a "data: " prefix. The finished body is then run through a stream
 * to its end and the rendered items are collected. Two tables hold cases of one event apiece, and
 * a separate test plays a whole reply through one stream, where the order of events matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/chat_completions/response_stream.h"
#include "ai/open_router/response_stream.h"
#include "ai/provider/line_stream.h"
#include "provider/support.h"

namespace ai::chat_completions {
namespace {

using provider::tests::collect;
using provider::tests::ScriptedBody;
using provider::tests::wait;

// Rendered form of the error expected when an event's data does not fit the chunk format. It is
// built from the provider's own constant, so a change of that wording needs no edit in the tables.
const std::string kUnreadable = "error: " + std::string(provider::kInvalidResponseFormat);

// Generic over the callable so that both providers' response_stream functions can be passed by
// address. The body goes in as a list of one element, and wait() drives the coroutine until the
// stream has ended.
template <typename Stream>
std::vector<std::string> items_of(Stream stream, const std::string& body) {
  return wait(collect(stream(ScriptedBody::of({body}))));
}

// A chunk's members around one choice list.
std::string chunk(const std::string& choices, const std::string& extra = "") {
  // The choices argument is the complete JSON array with its brackets, and extra must begin with
  // its own comma: chunk("[]", R"(,"usage":null)") ends in "choices":[],"usage":null}.
  return R"({"id":"c1","object":"chat.completion.chunk","created":1700000000,"model":"m","choices":)" + choices +
         extra + "}";
}

// The index is fixed at 0, so the cases with two choices carry the same index twice, and position
// in the list is what tells them apart. As in chunk(), extra has to start with a comma.
std::string choice(const std::string& delta, const std::string& extra = "") {
  return R"({"index":0,"delta":)" + delta + extra + "}";
}

// An empty items list means that the chunk is accepted but gives nothing to the reader, which
// differs from kUnreadable, where the chunk is refused.
TEST(ChatCompletionsResponseStream, WhatEachChunkGives) {
  struct Case {
    std::string label;
    std::string data;
    std::vector<std::string> items;
  };
  // The last choice decides: "first" then "second" gives "second", and a last choice without
  // content gives nothing, even though the one before it had text. An empty string still makes an
  // item, while null makes none. Usage is checked although it produces no item: 4294967295, the
  // largest unsigned 32-bit value, passes, while 4294967296, the fractional form 15.0 and a
  // missing total make the whole chunk unreadable.
  const std::vector<Case> cases = {
      {"role only", chunk("[" + choice(R"({"role":"assistant"})") + "]"), {}},
      {"role and content", chunk("[" + choice(R"({"role":"assistant","content":"Hel"})") + "]"), {"text: Hel"}},
      {"empty content", chunk("[" + choice(R"({"content":""})") + "]"), {"text: "}},
      {"null content and role", chunk("[" + choice(R"({"role":null,"content":null})") + "]"), {}},
      {"finish", chunk("[" + choice("{}", R"(,"finish_reason":"stop")") + "]"), {}},
      {"two choices", chunk("[" + choice(R"({"content":"first"})") + "," + choice(R"({"content":"second"})") + "]"),
       {"text: second"}},
      {"last choice without content",
       chunk("[" + choice(R"({"content":"first"})") + "," + choice(R"({"role":"assistant"})") + "]"), {}},
      {"empty choices with usage",
       chunk("[]", R"(,"usage":{"prompt_tokens":10,"completion_tokens":5,"total_tokens":15,"cost":0.1})"), {}},
      {"null usage", chunk("[" + choice(R"({"content":"x"})") + "]", R"(,"usage":null)"), {"text: x"}},
      {"usage without total", chunk("[]", R"(,"usage":{"prompt_tokens":10,"completion_tokens":5})"), {kUnreadable}},
      {"usage beyond 32 bits",
       chunk("[]", R"(,"usage":{"prompt_tokens":1,"completion_tokens":1,"total_tokens":4294967296})"),
       {kUnreadable}},
      {"largest usage", chunk("[]", R"(,"usage":{"prompt_tokens":0,"completion_tokens":0,"total_tokens":4294967295})"),
       {}},
      {"fractional usage", chunk("[]", R"(,"usage":{"prompt_tokens":1,"completion_tokens":1,"total_tokens":15.0})"),
       {kUnreadable}},
      {"role tool", chunk("[" + choice(R"({"role":"tool","content":"x"})") + "]"), {kUnreadable}},
      {"role in capitals", chunk("[" + choice(R"({"role":"Assistant"})") + "]"), {kUnreadable}},
      {"choice without delta", chunk(R"([{"index":0}])"), {kUnreadable}},
      {"abbreviated: no created, model or index", R"({"choices":[{"delta":{"content":"x"}}]})", {"text: x"}},
      {"without choices", R"({"created":1,"model":"m"})", {kUnreadable}},
      {"negative created", R"({"created":-1,"model":"m","choices":[]})", {kUnreadable}},
      {"a refusal", chunk("[" + choice(R"({"content":null,"refusal":"I can't help with that."})") + "]"),
       {"text: I can't help with that."}},
      {"filtered content ends the reply after its text",
       chunk("[" + choice(R"({"content":"Sorry"})", R"(,"finish_reason":"content_filter")") + "]"),
       {"text: Sorry", "error: The reply was stopped: content_filter"}},
      {"error chunk", R"({"error":{"message":"Rate limit reached","code":429}})", {"error: Rate limit reached"}},
      {"error chunk whose error is the text", R"({"error":"Input validation error","error_type":"validation"})",
       {"error: Input validation error"}},
      {"error chunk without message", R"({"error":{"code":429}})", {kUnreadable}},
      {"neither", R"({"object":"chat.completion.chunk"})", {kUnreadable}},
  };
  for (const auto& c : cases) {
    // Every case gets a fresh stream, so an error in one cannot affect the next. A single newline
    // with neither a blank line nor [DONE] after it is enough for the event to be delivered.
    EXPECT_EQ(items_of(&response_stream, "data: " + c.data + "\n"), c.items) << c.label;
  }
}

// The stop finish reason gives no item and does not close the stream, since the error event after
// it is still reported. The keep-alive comment line and [DONE] leave no trace in the result.
TEST(ChatCompletionsResponseStream, AWholeReply) {
  const std::string body = "data: " + chunk("[" + choice(R"({"role":"assistant","content":""})") + "]") +
                           "\n\n"
                           "data: " +
                           chunk("[" + choice(R"({"content":"Grüße, "})") + "]") +
                           "\n\n"
                           ": keep-alive\n\n"
                           "data: " +
                           chunk("[" + choice(R"({"content":"日本 😀"})") + "]") +
                           "\n\n"
                           "data: " +
                           chunk("[" + choice("{}", R"(,"finish_reason":"stop")") + "]") +
                           "\n\n"
                           "data: " +
                           R"({"error":{"message":"overloaded"}})"
                           "\n\n"
                           "data: [DONE]\n\n";
  // The umlaut, the Japanese text and the emoji must arrive unchanged, and the opening chunk's
  // empty content counts as an item of its own.
  EXPECT_EQ(items_of(&response_stream, body),
            (std::vector<std::string>{"text: ", "text: Grüße, ", "text: 日本 😀", "error: overloaded"}));
}

// Runs many of the same chunks through the OpenRouter stream, whose rules differ in places: a
// "tool" role with content is read as text here, whereas the chat-completions stream refuses it.
TEST(OpenRouterResponseStream, WhatEachChunkGives) {
  struct Case {
    std::string label;
    std::string data;
    std::vector<std::string> items;
  };
  // Tool calls are checked for shape but give no item: arguments cut off in mid-string pass
  // because they are not parsed as JSON, while a call without an index makes the chunk unreadable.
  // When a chunk holds both choices and an error, the choice's text comes first and the error's
  // message after it.
  const std::vector<Case> cases = {
      {"content", chunk("[" + choice(R"({"role":"assistant","content":"Hi"})") + "]"), {"text: Hi"}},
      {"without id", R"({"created":1,"model":"m","choices":[{"index":0,"delta":{"content":"x"}}]})", {"text: x"}},
      {"empty delta", chunk("[" + choice("{}") + "]"), {}},
      {"reasoning only", chunk("[" + choice(R"({"role":"assistant","reasoning":"Let me see"})") + "]"), {}},
      {"role tool", chunk("[" + choice(R"({"role":"tool","content":"t"})") + "]"), {"text: t"}},
      {"role developer", chunk("[" + choice(R"({"role":"developer"})") + "]"), {kUnreadable}},
      {"two choices", chunk("[" + choice(R"({"content":"a"})") + "," + choice(R"({"content":"b"})") + "]"),
       {"text: b"}},
      {"partial tool call",
       chunk("[" + choice(R"({"tool_calls":[{"index":0,"function":{"arguments":"{\"q"}}]})") + "]"), {}},
      {"tool call without index", chunk("[" + choice(R"({"tool_calls":[{"id":"t1"}]})") + "]"), {kUnreadable}},
      {"empty choices with usage",
       chunk("[]", R"(,"usage":{"prompt_tokens":10,"completion_tokens":5,"total_tokens":15})"), {}},
      {"usage without total", chunk("[]", R"(,"usage":{"prompt_tokens":10,"completion_tokens":5})"), {kUnreadable}},
      {"abbreviated: no created, model or index", R"({"choices":[{"delta":{"content":"x"}}]})", {"text: x"}},
      {"created beyond 32 bits", R"({"created":4294967296,"model":"m","choices":[]})", {kUnreadable}},
      {"a refusal", chunk("[" + choice(R"({"refusal":"No."})") + "]"), {"text: No."}},
      {"an error in mid-reply ends it",
       chunk("[" + choice(R"({"content":""})", R"(,"finish_reason":"error")") + "]",
             R"(,"error":{"code":"server_error","message":"Provider disconnected"})"),
       {"text: ", "error: Provider disconnected"}},
      {"an error object alone", R"({"error":{"code":502,"message":"Rate limit reached"}})",
       {"error: Rate limit reached"}},
  };
  for (const auto& c : cases) {
    // The qualified name is needed because this test sits in the chat_completions namespace, where
    // a plain response_stream would name the other provider's function.
    EXPECT_EQ(items_of(&open_router::response_stream, "data: " + c.data + "\n"), c.items) << c.label;
  }
}

}  // namespace
}  // namespace ai::chat_completions
