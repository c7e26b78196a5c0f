/*
 * Runs the provider layer against a local server and checks what each provider sends and how its
 * replies are read, for chat, images, speech and model lists. A Fixture ties together the server,
 * a harness that runs futures to their end and a client that records each request before passing
 * it on. Bodies and targets are checked from the server's record, header order and time limits
 * from the client's. A test sets its route first, then runs a request, and only then reads either
 * record. Failures found before sending are proved by a request count that does not move.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "ai/anthropic/request.h"
#include "ai/api/content.h"
#include "ai/chat_completions/request.h"
#include "ai/google_ai/request.h"
#include "ai/hugging_face/request.h"
#include "ai/open_ai/image_request.h"
#include "ai/open_ai/models.h"
#include "ai/open_router/request.h"
#include "ai/provider/model_list.h"
#include "ai/provider/provider.h"
#include "ai/provider/provider_entity.h"
#include "ai/responses_api/request.h"
#include "ai/vercel/request.h"
#include "ai/x_ai/request.h"
#include "http_client/testing/test_server.h"
#include "http_client/timeouts.h"
#include "stream_http_client/testing/harness.h"
#include "support.h"
#include "xlog/testing/log_capture.h"
#include "xstd/base64.h"
#include "xstd/json/codec.h"

namespace ai::provider::tests {
namespace {

using http_client::testing::Gate;
using http_client::testing::Reply;
using http_client::testing::TestServer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using xstd::SharedString;
using namespace std::chrono_literals;

// What the dispatch handed to the client, in the order it set the fields.
struct Sent {
  std::vector<std::string> headers;  // "name: value"
  // Empty when the request carried no limits of its own, as image requests do.
  std::optional<http_client::Timeouts> timeouts;
};

// The program's client, recording each request's fields and time limits as
// the dispatch built them (the server sees fields sorted by name). With
// `idle`, a request's limit on silence is replaced by it, so the streaming
// limits can be tried in a test's time.
class RecordingClient final : public http_client::HttpClient {
 public:
  // `total` is the wrapped client's own time limit. `idle` changes only requests that already
  // carry a limit on silence; it never adds one.
  explicit RecordingClient(std::chrono::milliseconds total = 30s,
                           std::optional<std::chrono::milliseconds> idle = std::nullopt)
      : inner_(stream_http_client::StreamHttpClient::new_from_timeout(total)), idle_(idle) {}

  std::string_view type_name() const override { return "recording"; }
  std::optional<http_client::HeaderValue> user_agent() const override { return std::nullopt; }
  std::optional<http_client::Uri> proxy() const override { return std::nullopt; }
  // Records the request first and sends it after, so even a request that fails on the way is on
  // record.
  http_client::ResponseFuture send(http_client::Request request) const override {
    Sent sent;
    for (const auto& [name, value] : request.headers) sent.headers.push_back(fmt::format("{}: {}", name.text(), value.text()));
    if (const auto* timeouts = request.extensions.get<http_client::Timeouts>()) {
      // Copied before any shortening, so tests see the limits the dispatch chose and not the ones
      // a test put in their place.
      sent.timeouts = *timeouts;
      if (idle_ && timeouts->idle) {
        // Works on a copy because the pointer gives the stored limits; the copy then takes their
        // place, with connect and total unchanged.
        http_client::Timeouts shortened = *timeouts;
        shortened.idle = idle_;
        request.extensions.insert(shortened);
      }
    }
    {
      // The block ends the lock before the request is handed on, so recording never holds up a
      // send.
      const std::scoped_lock lock(mutex_);
      sent_.push_back(std::move(sent));
    }
    return inner_.send(std::move(request));
  }

  // Returns a copy taken under the lock, so a caller can read it while further requests are being
  // recorded.
  std::vector<Sent> sent() const {
    const std::scoped_lock lock(mutex_);
    return sent_;
  }

 private:
  stream_http_client::StreamHttpClient inner_;
  std::optional<std::chrono::milliseconds> idle_;
  // Mutable, like the list it guards, because send is const in the client interface and still has
  // to record.
  mutable std::mutex mutex_;
  mutable std::vector<Sent> sent_;
};

struct Fixture {
  TestServer server;
  stream_http_client::testing::Harness harness;
  // A test may replace this client. provider() takes whichever one is set at the time of the call,
  // so the replacement must come before it.
  std::shared_ptr<RecordingClient> client = std::make_shared<RecordingClient>();

  // Passing std::nullopt leaves the key unset, which is how the missing-key cases are made;
  // leaving the argument out gives "test-key".
  Provider provider(Member member, std::optional<std::string> key = "test-key") {
    Provider provider(member, client);
    provider.set_api_base_(SharedString(server.url("")));
    if (key) provider.set_api_key_(SharedString(*key));
    return provider;
  }
};

// Returns an equal request on every call, so a test can send one and build the expected body from
// another. It holds all three kinds of input a chat has: a system prompt, earlier turns of both
// roles and a new question.
api::Request chat(std::string model) {
  return api::Request{
      .model_id = SharedString(model),
      .messages = {api::UserMessage{api::Content(SharedString("Hi"))},
                   api::AssistantMessage{.provider_message_id = {}, .content = api::Content(SharedString("Hello"))},
                   api::UserMessage{api::Content(SharedString("How are you?"))}},
      .system_prompt = SharedString("Be brief."),
      .temperature = 0.5,
  };
}

// A success gives "a stream", so a case that expected an error fails with readable text instead of
// reading an error that isn't there.
std::string message_of(const xstd::Result<ResponseStream>& result) {
  return result ? std::string("a stream") : result.error().message();
}

// Checks target, headers in order, body and time limits for each provider, with exactly one
// request sent per case.
TEST(ChatDispatch, EachProviderSendsItsRequest) {
  struct Case {
    Member member;
    std::string model;
    std::string target;
    std::vector<std::string> headers;
    // Builds the expected body with the provider's own converter. So this test proves which
    // converter the dispatch uses and what it adds; the JSON itself is pinned elsewhere.
    std::function<std::string(api::Request)> body;
  };
  // Keys travel in different places: a bearer token for most, x-api-key for Anthropic and
  // x-goog-api-key for Google. The xAI and Vercel models are given by names such as "Grok4"; the
  // wire-like "grok-4" is refused, as a later test shows.
  const std::vector<Case> cases = {
      {Member::OpenAI, "gpt-4o", "/v1/responses",
       {"Content-Type: application/json", "Authorization: Bearer test-key"},
       [](api::Request r) { return xstd::json::to_string(*responses_api::request_from_api_request(std::move(r))); }},
      {Member::HuggingFace, "meta-llama/Llama-3.3-70B-Instruct", "/v1/chat/completions",
       {"Content-Type: application/json", "Authorization: Bearer test-key"},
       [](api::Request r) { return xstd::json::to_string(hugging_face::request_from_api_request(std::move(r))); }},
      {Member::OpenRouter, "openai/gpt-4o", "/api/v1/chat/completions",
       {"Content-Type: application/json", "Authorization: Bearer test-key"},
       [](api::Request r) {
         auto request = open_router::request_from_api_request(std::move(r));
         // The converter leaves streaming off, so the dispatch is expected to turn it on.
         request.stream = true;
         return xstd::json::to_string(request);
       }},
      {Member::Anthropic, "claude-sonnet-4-5", "/v1/messages",
       {"Content-Type: application/json", "anthropic-version: 2023-06-01", "x-api-key: test-key"},
       [](api::Request r) {
         auto request = anthropic::Request::from(std::move(r));
         // Set here for the same reason as for OpenRouter: the dispatch switches streaming on
         // after the conversion.
         request.stream = true;
         return xstd::json::to_string(request);
       }},
      {Member::GoogleAI, "gemini-2.5-flash", "/v1beta/models/gemini-2.5-flash:streamGenerateContent?alt=sse",
       {"Content-Type: application/json", "x-goog-api-key: test-key"},
       [](api::Request r) { return xstd::json::to_string(*google_ai::Request::try_from(std::move(r))); }},
      {Member::PublicAICo, "swiss-ai/apertus-70b-instruct", "/v1/chat/completions",
       {"Content-Type: application/json", "Authorization: Bearer test-key"},
       [](api::Request r) { return xstd::json::to_string(chat_completions::request_from_api_request(std::move(r))); }},
      {Member::XAI, "Grok4", "/v1/chat/completions",
       {"Content-Type: application/json", "Authorization: Bearer test-key"},
       [](api::Request r) { return xstd::json::to_string(*x_ai::request_from_api_request(std::move(r))); }},
      // LM Studio sends no key, even a stored one.
      {Member::LMStudio, "qwen3-8b", "/v1/chat/completions", {"Content-Type: application/json"},
       [](api::Request r) { return xstd::json::to_string(chat_completions::request_from_api_request(std::move(r))); }},
      {Member::Vercel, "VZeroOnePointFiveMedium", "/v1/chat/completions",
       {"Content-Type: application/json", "Authorization: Bearer test-key"},
       [](api::Request r) { return xstd::json::to_string(*vercel::request_from_api_request(std::move(r))); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(descriptor(c.member).name);
    Fixture f;
    // Routes are matched without the query. Where there is no '?', find gives npos and substr
    // keeps the whole target.
    const std::string path = c.target.substr(0, c.target.find('?'));
    f.server.route("POST", path, Reply::empty(200));
    auto stream = f.harness.run(f.provider(c.member).request_stream_language(chat(c.model)));
    // An ASSERT, because the stream is taken out of the result just below.
    ASSERT_TRUE(stream.has_value()) << stream.error().message();
    // A 200 with an empty body: a stream without items.
    EXPECT_THAT(f.harness.run(collect(std::move(*stream))), IsEmpty());
    const auto requests = f.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // The full target is compared, so Google's "?alt=sse" is covered although the route leaves it
    // out.
    EXPECT_EQ(requests[0].target, c.target);
    EXPECT_EQ(requests[0].body, c.body(chat(c.model)));
    const auto sent = f.client->sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].headers, c.headers);
    ASSERT_TRUE(sent[0].timeouts.has_value());
    // A stream may be silent for five minutes.
    EXPECT_EQ(sent[0].timeouts->idle, std::chrono::milliseconds(300s));
    EXPECT_EQ(sent[0].timeouts->connect, std::chrono::milliseconds(30s));
    // A year or more in total means that, in practice, only silence ends a stream that has
    // connected, not the 30 seconds the client was made with.
    EXPECT_GE(sent[0].timeouts->total, std::chrono::milliseconds(24h * 365));
  }
}

// A line break inside a key would end the header and begin another one, here X-Injected. The
// request has to fail before anything is sent, whichever header carries the key.
TEST(ChatDispatch, BadKeysSendNothing) {
  Fixture f;
  for (const Member member : {Member::OpenAI, Member::Anthropic, Member::GoogleAI}) {
    // Each provider gets a model it accepts, so the failure can only come from the key.
    const auto model = member == Member::OpenAI ? "gpt-4o" : member == Member::Anthropic ? "claude-sonnet-4-5"
                                                                                         : "gemini-2.5-flash";
    auto result = f.harness.run(f.provider(member, "key\r\nX-Injected: 1").request_stream_language(chat(model)));
    EXPECT_FALSE(result.has_value()) << descriptor(member).name;
  }
  EXPECT_EQ(f.server.request_count(), 0u);
}

// Where both key and model are bad, the message shows which is checked first. OpenAI converts the
// request before it looks for a key; Google, xAI and Vercel look for the key first.
TEST(ChatDispatch, KeyChecksComeInEachProvidersOrder) {
  struct Case {
    Member member;
    std::optional<std::string> key;
    std::string model;
    std::string message;
  };
  // Case and wording of the key messages differ between providers and are compared in full.
  // Stability has no chat at all, so it fails even with a key.
  const std::vector<Case> cases = {
      {Member::OpenAI, std::nullopt, "no-such-model", "api request should be valid"},
      {Member::OpenAI, std::nullopt, "gpt-4o", "Provide your OpenAI API key in settings to continue"},
      {Member::HuggingFace, std::nullopt, "any", "Provide your Hugging Face API key in settings to continue"},
      {Member::GoogleAI, "k", "no-such-model", "Matching variant not found"},
      {Member::GoogleAI, std::nullopt, "no-such-model", "Provide your GoogleAI API key in settings to continue"},
      {Member::XAI, std::nullopt, "no-such-model", "provide your xAI API key in the settings to continue"},
      {Member::XAI, "k", "grok-4", "api request should be valid"},
      {Member::Vercel, std::nullopt, "no-such-model", "provide your Vercel API key in the settings to continue"},
      {Member::Vercel, "k", "no-such-model", "api request should be valid"},
      {Member::OpenRouter, std::nullopt, "m", "provide your Open Router API key in the settings to continue"},
      {Member::Anthropic, std::nullopt, "m", "provide your Anthropic API key in the settings to continue"},
      {Member::PublicAICo, std::nullopt, "m", "Provide your PublicAI.co/SwissAI API key in settings to continue"},
      {Member::Stability, "k", "m", "Stability does not support stream language request"},
  };
  Fixture f;
  for (const Case& c : cases) {
    // A new capture for each case, so that the check on Hugging Face sees only that case's lines.
    xlog::testing::LogCapture capture;
    const auto result = f.harness.run(f.provider(c.member, c.key).request_stream_language(chat(c.model)));
    EXPECT_EQ(message_of(result), c.message) << descriptor(c.member).name << " " << c.model;
    // For Hugging Face a missing key must not leave a line in the log.
    if (c.member == Member::HuggingFace) {
      EXPECT_THAT(capture.messages(), IsEmpty());
    }
  }
  // A wrapped failure keeps the converter's as its cause; Google's is its own.
  const auto x_ai = f.harness.run(f.provider(Member::XAI, "k").request_stream_language(chat("grok-4")));
  // The chain runs from the outermost message to the cause.
  EXPECT_THAT(x_ai.error().chain(), ElementsAre("api request should be valid", "model id should be valid"));
  const auto google = f.harness.run(f.provider(Member::GoogleAI, "k").request_stream_language(chat("x")));
  EXPECT_EQ(google.error().chain().size(), 1u);
  // Covers every case above: none of these failures reached the server.
  EXPECT_EQ(f.server.request_count(), 0u);
}

// The error shown is the service's own sentence, without the status or the JSON around it.
TEST(ChatDispatch, FailedRepliesAreReadByEachProvidersErrorForm) {
  // The common form has an object under "error"; Hugging Face and LM Studio put the sentence there
  // directly.
  const std::string common = R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error"}})";
  const std::string google = R"({"error":{"code":400,"message":"API key not valid","status":"INVALID_ARGUMENT"}})";
  struct Case {
    Member member;
    std::string model;
    std::string path;
    std::string body;
    std::string message;
  };
  const std::vector<Case> cases = {
      {Member::OpenAI, "gpt-4o", "/v1/responses", common, "Incorrect API key provided"},
      // xAI's form is a text under "error", but it takes the common form too.
      {Member::XAI, "Grok4", "/v1/chat/completions", common, "Incorrect API key provided"},
      {Member::HuggingFace, "m", "/v1/chat/completions", R"({"error":"Model is overloaded","error_type":"overloaded"})",
       "Model is overloaded"},
      {Member::LMStudio, "m", "/v1/chat/completions", R"({"error":"Model not loaded"})", "Model not loaded"},
      {Member::GoogleAI, "gemini-2.5-flash", "/v1beta/models/gemini-2.5-flash:streamGenerateContent", google,
       "API key not valid"},
  };
  for (const Case& c : cases) {
    Fixture f;
    // The status is 401 in each case, even where Google's body says 400; only the message inside
    // the body is expected to show.
    f.server.route("POST", c.path, Reply::json(401, c.body));
    const auto result = f.harness.run(f.provider(c.member).request_stream_language(chat(c.model)));
    EXPECT_EQ(message_of(result), c.message) << descriptor(c.member).name;
  }
}

// The blank line ends the event; without it a reader would go on waiting for more lines of the
// same event.
std::string sse(const std::string& data) { return "data: " + data + "\n\n"; }

// The text goes into the JSON as it is, so it must not hold quotes, backslashes or line breaks.
std::string chat_chunk(const std::string& text) {
  return sse(R"({"id":"c1","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":{"content":")" +
             text + R"("}}]})");
}

// Each parser family yields its first item while the server still holds the
// rest of the reply back.
TEST(ChatDispatch, EachParserStreamsAsTheReplyArrives) {
  struct Case {
    Member member;
    std::string model;
    std::string path;
    // What the server sends before it stops at the gate.
    std::string first;
    std::string rest;
    std::vector<std::string> items;
  };
  // Most replies are server-sent events. Ollama's is one JSON record per line, so its pieces end
  // in a single line break and have no "data: " in front.
  const std::vector<Case> cases = {
      {Member::LMStudio, "m", "/v1/chat/completions", chat_chunk("Hel"), chat_chunk("lo") + sse("[DONE]"),
       {"text: Hel", "text: lo"}},
      {Member::OpenRouter, "m", "/api/v1/chat/completions",
       sse(R"({"id":"g1","created":1,"model":"m","choices":[{"index":0,"delta":{"content":"Hel"}}]})"),
       sse(R"({"id":"g1","created":1,"model":"m","choices":[{"index":0,"delta":{"content":"lo"}}]})") + sse("[DONE]"),
       {"text: Hel", "text: lo"}},
      {Member::OpenAI, "gpt-4o", "/v1/responses",
       sse(R"({"type":"response.output_text.delta","item_id":"m1","output_index":0,"content_index":0,"delta":"Hel","sequence_number":1})"),
       sse(R"({"type":"response.output_text.delta","item_id":"m1","output_index":0,"content_index":0,"delta":"lo","sequence_number":2})"),
       {"text: Hel", "text: lo"}},
      {Member::Anthropic, "claude-sonnet-4-5", "/v1/messages",
       "event: content_block_delta\n" +
           sse(R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hel"}})"),
       "event: content_block_delta\n" +
           sse(R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"lo"}})"),
       {"text: Hel", "text: lo"}},
      {Member::GoogleAI, "gemini-2.5-flash", "/v1beta/models/gemini-2.5-flash:streamGenerateContent",
       sse(R"({"candidates":[{"content":{"parts":[{"text":"Hel"}],"role":"model"}}]})"),
       sse(R"({"candidates":[{"content":{"parts":[{"text":"lo"}],"role":"model"}}]})"), {"text: Hel", "text: lo"}},
      {Member::Ollama, "llama3", "/api/chat", R"({"message":{"role":"assistant","content":"Hel"},"done":false})" "\n",
       R"({"message":{"role":"assistant","content":"lo"},"done":false})" "\n" R"({"done":true})" "\n",
       {"text: Hel", "text: lo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(descriptor(c.member).name);
    Fixture f;
    Gate release;
    // The server sends the first piece, waits for the gate and then sends the rest, so the test
    // decides when the reply goes on.
    f.server.route("POST", c.path, Reply::event_stream({c.first}).hold_until(release).chunk(c.rest));
    auto stream = f.harness.run(f.provider(c.member).request_stream_language(chat(c.model)));
    ASSERT_TRUE(stream.has_value()) << stream.error().message();
    // The gate is still shut here. A parser that waited for the end of the reply could not give
    // this item.
    EXPECT_EQ(f.harness.run(pull(&*stream)), c.items.front());
    // Must come before the rest is collected, because the collecting ends only with the reply.
    release.open();
    std::vector<std::string> items = {c.items.front()};
    for (std::string item : f.harness.run(collect(std::move(*stream)))) {
      // Some streams close with an empty text, as Ollama's does for its "done" record. Such items
      // are left out so that all parsers can share one expectation.
      if (item != "text: ") items.push_back(std::move(item));
    }
    EXPECT_EQ(items, c.items);
  }
}

// The client's own total is short here. The talking reply runs with a limit
// on silence longer than its pauses; the silent one with the program's five
// minutes, which the harness's clock moves past.
TEST(ChatDispatch, ALongReplyIsNotCutWhileItKeepsTalking) {
  Fixture f;
  // A total of 200 ms and a silence limit of 1500 ms: the reply below must outlast the first and
  // stay well within the second.
  f.client = std::make_shared<RecordingClient>(200ms, 1500ms);
  std::vector<std::string> pieces;
  for (int i = 0; i < 8; ++i) pieces.push_back(chat_chunk(std::to_string(i)));
  pieces.push_back(sse("[DONE]"));
  // Nine pieces at 100 ms intervals take about 800 ms, four times the client's total, while no
  // pause comes near 1500 ms. If the client's total still applied, the later texts would be
  // missing.
  f.server.route("POST", "/v1/chat/completions", Reply::event_stream(pieces, 100ms));
  auto talking = f.harness.run(f.provider(Member::LMStudio).request_stream_language(chat("m")));
  ASSERT_TRUE(talking.has_value()) << talking.error().message();
  EXPECT_THAT(f.harness.run(collect(std::move(*talking))),
              ElementsAre("text: 0", "text: 1", "text: 2", "text: 3", "text: 4", "text: 5", "text: 6", "text: 7"));

  // No silence limit is given this time, so the five minutes set by the dispatch stay in force.
  f.client = std::make_shared<RecordingClient>(200ms);
  f.server.route("POST", "/v1/chat/completions", Reply::event_stream({chat_chunk("first")}).hold_open());
  auto silent = f.harness.run(f.provider(Member::LMStudio).request_stream_language(chat("m")));
  ASSERT_TRUE(silent.has_value()) << silent.error().message();
  // Taking the first item before moving the clock shows that the stream worked, and that the error
  // below comes from the silence after it.
  EXPECT_EQ(f.harness.run(pull(&*silent)), "text: first");
  // Moves the harness's clock, so the five minutes pass without the test waiting for them.
  f.harness.clock->advance(5min);
  EXPECT_EQ(f.harness.run(pull(&*silent)), "error: No data from LM Studio for 5 minutes");
}

// ---- Ollama ----------------------------------------------------------------

TEST(OllamaDispatch, SendsTheSystemPromptAndTheWholeHistory) {
  Fixture f;
  f.server.route("POST", "/api/chat", Reply::empty(200));
  api::Request request = chat("llama3:8b");
  // Sent under another name, as "repeat_penalty".
  request.frequency_penalty = 0.5;
  // Only the low 32 bits are sent: 4294967336 - 4294967296 = 40.
  request.top_k = 4294967336;  // 2^32 + 40
  // Has no counterpart in the expected options.
  request.presence_penalty = 0.25;
  // Ollama needs no key: the provider has none and the request goes out.
  ASSERT_TRUE(f.harness.run(f.provider(Member::Ollama, std::nullopt).request_stream_language(std::move(request))));
  ASSERT_EQ(f.server.request_count(), 1u);
  // The system prompt is the first message, and the earlier turns follow in order, each under its
  // own role.
  EXPECT_EQ(f.server.requests()[0].body,
            R"({"model":"llama3:8b","messages":[{"role":"system","content":"Be brief."},)"
            R"({"role":"user","content":"Hi"},{"role":"assistant","content":"Hello"},)"
            R"({"role":"user","content":"How are you?"}],)"
            R"("options":{"temperature":0.5,"repeat_penalty":0.5,"top_k":40},"stream":true})");
}

TEST(OllamaDispatch, SendsTheOutputLimitAndTheImagesOfEachMessage) {
  struct Case {
    std::string label;
    api::Request request;
    std::string body;
  };
  // The first case is cut down to one message and no settings except the limit, and the second is
  // copied from it, so each body shows a single feature.
  api::Request limited = chat("llava");
  limited.messages = {api::UserMessage{api::Content(SharedString("Hi"))}};
  limited.system_prompt.reset();
  limited.temperature.reset();
  // Sent as "num_predict" among the options.
  limited.output_token_limit = 555;
  api::Request with_images = limited;
  // With no setting left, "options" is still sent, as an empty object.
  with_images.output_token_limit.reset();
  // Ollama takes images beside the text, as bare Base64 without a data URL, and in the order of
  // the parts. The assistant message has no images and so no "images" key.
  with_images.messages = {api::UserMessage{api::content_from_parts(
                              {api::Text{"What differs?"}, api::Base64File{"iVBORw0K"}, api::Base64File{"/9j/4AAQ"}})},
                          api::AssistantMessage{.provider_message_id = {}, .content = api::Content(SharedString("The colour."))}};
  const std::vector<Case> cases = {
      {"an output limit", limited,
       R"({"model":"llava","messages":[{"role":"user","content":"Hi"}],"options":{"num_predict":555},"stream":true})"},
      {"two images",
       with_images,
       R"({"model":"llava","messages":[{"role":"user","content":"What differs?","images":["iVBORw0K","/9j/4AAQ"]},)"
       R"({"role":"assistant","content":"The colour."}],"options":{},"stream":true})"},
  };
  for (const Case& c : cases) {
    // A new server for each case, so the count of one and the first recorded request belong to
    // this case.
    Fixture f;
    f.server.route("POST", "/api/chat", Reply::empty(200));
    ASSERT_TRUE(f.harness.run(f.provider(Member::Ollama, std::nullopt).request_stream_language(c.request))) << c.label;
    ASSERT_EQ(f.server.request_count(), 1u) << c.label;
    EXPECT_EQ(f.server.requests()[0].body, c.body) << c.label;
  }
}

// How the bytes arrive decides how texts are grouped: complete records that come in together are
// merged, and half a record waits for its line to end.
TEST(OllamaDispatch, RecordsThatArriveTogetherMakeOneItem) {
  Fixture f;
  Gate split;
  // The first chunk holds two records, "Hel" and "lo", which give the single item "Hello". After
  // the gate a record is split inside the key "content", so it can be read only once both chunks
  // are in.
  f.server.route("POST", "/api/chat",
                 Reply::stream(200, "application/x-ndjson")
                     .chunk(R"({"message":{"content":"Hel"}})" "\n" R"({"message":{"content":"lo"}})" "\n")
                     .hold_until(split)
                     .chunk(R"({"message":{"con)")
                     .chunk(R"(tent":" world"}})" "\n" R"({"error":"model crashed"})" "\n" R"({"done":true})" "\n"));
  auto stream = f.harness.run(f.provider(Member::Ollama, std::nullopt).request_stream_language(chat("llama3")));
  ASSERT_TRUE(stream.has_value()) << stream.error().message();
  EXPECT_EQ(f.harness.run(pull(&*stream)), "text: Hello");
  // Opened only after the first item is taken, so the second group can't be merged with the first.
  split.open();
  // An error record becomes an item of its own and does not end the stream. The "done" record
  // follows it as an empty text.
  EXPECT_THAT(f.harness.run(collect(std::move(*stream))),
              ElementsAre("text:  world", "error: model crashed", "text: "));
}

// The reply is plain text, and all of it becomes the message, without the status.
TEST(OllamaDispatch, AFailureStatusGivesTheBodyAsTheError) {
  Fixture f;
  f.server.route("POST", "/api/chat", Reply::text(404, "model \"x\" not found, try pulling it first"));
  const auto result = f.harness.run(f.provider(Member::Ollama, std::nullopt).request_stream_language(chat("x")));
  EXPECT_EQ(message_of(result), "model \"x\" not found, try pulling it first");
}

// A line that is no record, 50 MB long: the reply goes on after it, and
// the log says so in a few lines at any level, not in 50 MB.
TEST(OllamaDispatch, ABadLineOfFiftyMegabytesIsLoggedAsAPreview) {
  Fixture f;
  // Has no line break inside, so the reader has to take all 50,000,000 bytes as one line before it
  // can reject them.
  const std::string bad(50'000'000, 'x');
  f.server.route("POST", "/api/chat",
                 Reply::stream(200, "application/x-ndjson")
                     .chunk(bad + "\n")
                     .chunk(R"({"message":{"content":"after"}})" "\n" R"({"done":true})" "\n"));
  // Set up before the request, so no line about it is missed.
  xlog::testing::LogCapture capture;  // every level, trace included
  auto stream = f.harness.run(f.provider(Member::Ollama, std::nullopt).request_stream_language(chat("llama3")));
  ASSERT_TRUE(stream.has_value()) << stream.error().message();
  const std::vector<std::string> items = f.harness.run(collect(std::move(*stream)));
  // front() needs at least one item, hence an ASSERT.
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.front(), "text: after");

  // Counts the message text at all levels together, as the default level alone would not show a
  // full copy written at trace.
  std::size_t logged = 0;
  std::size_t errors = 0;  // what the default level writes
  for (const auto& record : capture.records()) {
    logged += record.message.size();
    if (record.level == xlog::Level::Error) errors += record.message.size();
  }
  // Guards the upper bounds: a log without any line would meet them too.
  EXPECT_GT(errors, 0u) << "the bad line is reported";
  // The line may be reported at length only up to 2,000 bytes of errors and 64,000 bytes over all
  // levels, against the 50 million received.
  EXPECT_LT(errors, 2'000u);
  EXPECT_LT(logged, 64'000u);
}

// ---- Images and speech -------------------------------------------------------

// A PNG's first bytes and a JPEG's, as Base64.
const std::string kPng = xstd::base64::encode(std::string_view("\x89PNG\r\n\x1a\n0000", 12));
// The literal is split after \xe0 because a hex escape takes in every hex digit that follows, and
// the zeros would become part of it. The length is given so that the bytes are taken by count.
const std::string kJpeg = xstd::base64::encode(std::string_view("\xff\xd8\xff\xe0" "0000", 8));

// The prompt comes first and each source follows as a Base64 part. Without sources the content
// stays a single text.
api::ImageRequest image(std::string model, std::vector<std::string> sources = {}) {
  api::Content content(SharedString("a cat"));
  for (std::string& source : sources) content.add_part_(api::Base64File{SharedString(std::move(source))});
  return api::ImageRequest{.model_id = SharedString(model), .content = std::move(content), .n = 1,
                           .size = SharedString("1024x1024")};
}

// Failures start with "error: ", so one string can be compared whether a request worked or not.
std::string describe_image_reply(const xstd::Result<api::Response>& reply) {
  if (!reply) return "error: " + reply.error().message();
  return fmt::format("{:?}", *reply);
}

// With source images GPT Image is sent to the edits path as a multipart form, not as JSON to the
// generations path.
TEST(ImageDispatch, GptImageWithSourcesSendsAnEditForm) {
  Fixture f;
  const std::string reply =
      R"({"data":[{"b64_json":"AAAA"}],"output_format":"png","size":"1024x1024",)"
      R"("usage":{"input_tokens":1,"input_tokens_details":{"image_tokens":1,"text_tokens":0},"output_tokens":1,"total_tokens":2}})";
  f.server.route("POST", "/v1/images/edits", Reply::json(200, reply));
  // The middle source is no valid Base64. It must not fail the request, nor shift the name of the
  // image behind it.
  const auto result = f.harness.run(f.provider(Member::OpenAI).request_image(image("gpt-image-1", {kPng, "!!", kJpeg})));
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_THAT(describe_image_reply(result), HasSubstr("AAAA"));

  const auto sent = f.client->sent();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].headers.size(), 2u);
  // The header order differs from the chat requests: here Authorization comes before Content-Type.
  EXPECT_EQ(sent[0].headers[0], "Authorization: Bearer test-key");
  const std::string prefix = "Content-Type: multipart/form-data; boundary=";
  ASSERT_TRUE(sent[0].headers[1].starts_with(prefix));
  // The boundary changes from one request to the next, so it is cut out of the header and only its
  // length is checked.
  const std::string boundary = sent[0].headers[1].substr(prefix.size());
  EXPECT_EQ(boundary.size(), 36u);  // a UUID

  const std::string body = f.server.requests()[0].body;
  EXPECT_THAT(body, HasSubstr("name=\"model\"\r\nContent-Type: text/plain;charset=UTF-8\r\n\r\ngpt-image-1\r\n"));
  EXPECT_THAT(body, HasSubstr("name=\"prompt\"\r\nContent-Type: text/plain;charset=UTF-8\r\n\r\na cat\r\n"));
  // The undecodable second source is skipped; the third keeps its index.
  EXPECT_THAT(body, HasSubstr("name=\"image\"; filename=\"0.png\"\r\nContent-Type: image/png\r\n"));
  // The second source would have been "1."; the gap in the numbers shows that names follow the
  // place in the request.
  EXPECT_THAT(body, Not(HasSubstr("filename=\"1.")));
  EXPECT_THAT(body, HasSubstr("name=\"image\"; filename=\"2.jpg\"\r\nContent-Type: image/jpeg\r\n"));
  // The count is 1 in the request, yet the form has no field named "n".
  EXPECT_THAT(body, Not(HasSubstr("\"n\"")));
}

// The same request goes out differently by model: sources are dropped for DALL-E 3, and the size
// is left out for xAI. The order of the two headers also differs between OpenAI and xAI.
TEST(ImageDispatch, GenerationsGoAsJson) {
  const std::string dalle = R"({"created":1,"data":[{"url":"https://images.example/1.png"}]})";
  struct Case {
    Member member;
    std::string model;
    std::vector<std::string> sources;
    std::vector<std::string> headers;
    std::string body;
  };
  const std::vector<Case> cases = {
      // DALL-E 3 edits nothing: its sources are ignored.
      {Member::OpenAI, "dall-e-3", {kPng}, {"Authorization: Bearer test-key", "Content-Type: application/json"},
       R"({"model":"dall-e-3","n":1,"prompt":"a cat","size":"1024x1024"})"},
      {Member::OpenAI, "gpt-image-1", {}, {"Authorization: Bearer test-key", "Content-Type: application/json"},
       R"({"model":"gpt-image-1","n":1,"prompt":"a cat","size":"1024x1024"})"},
      // xAI takes no size.
      {Member::XAI, "grok-2-image-1212", {}, {"Content-Type: application/json", "Authorization: Bearer test-key"},
       R"({"model":"grok-2-image-1212","n":1,"prompt":"a cat"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    Fixture f;
    f.server.route("POST", "/v1/images/generations", Reply::json(200, dalle));
    const auto result = f.harness.run(f.provider(c.member).request_image(image(c.model, c.sources)));
    // For gpt-image-1 this table checks only what is sent.
    if (c.model != "gpt-image-1") {
      EXPECT_THAT(describe_image_reply(result), HasSubstr("https://images.example/1.png"));
    }
    ASSERT_EQ(f.server.request_count(), 1u);
    EXPECT_EQ(f.server.requests()[0].body, c.body);
    EXPECT_EQ(f.client->sent()[0].headers, c.headers);
    // Image requests carry no limits of their own, so the client's apply, unlike for chats.
    EXPECT_FALSE(f.client->sent()[0].timeouts.has_value());
  }
}

// These services answer with the image itself. The reply is wrapped as a file whose bytes are
// still to be read, and the model is named in the path, not in the body.
TEST(ImageDispatch, BinaryRepliesAreKeptUnread) {
  struct Case {
    Member member;
    std::string path;
    std::vector<std::string> headers;
    std::string body;
  };
  const std::vector<Case> cases = {
      {Member::HuggingFace, "/hf-inference/models/sd3",
       {"Content-Type: application/json", "Authorization: Bearer test-key"}, R"({"inputs":"a cat"})"},
      {Member::Stability, "/generate/sd3",
       {"Content-Type: multipart/form-data; boundary=boundary", "Accept: image/*", "Authorization: Bearer test-key"},
       "--boundary\r\nContent-Disposition: form-data; name=\"prompt\"\r\n\r\na cat\r\n--boundary--"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(descriptor(c.member).name);
    Fixture f;
    // Even an empty body makes a result, since nothing looks into it before the caller reads the
    // file.
    f.server.route("POST", c.path, Reply::empty(200));
    auto result = f.harness.run(f.provider(c.member).request_image(image("sd3")));
    ASSERT_TRUE(result.has_value()) << result.error().message();
    // std::get throws if the content is of another form, so the form is checked here as well.
    auto& parts = std::get<api::Content::Parts>(result->content->form());
    ASSERT_EQ(parts.size(), 1u);
    auto& file = std::get<api::BytesFile>(parts[0]);
    // This is where the body is read, with a limit of 1 MiB (1 << 20) and a name for the limit's
    // message.
    EXPECT_EQ(f.harness.run(http_client::read_to_end(std::move(file.bytes_mut()), {1 << 20, "the file"})), std::string());
    EXPECT_EQ(f.server.requests()[0].body, c.body);
    EXPECT_EQ(f.client->sent()[0].headers, c.headers);
  }
}

// A status of 200 does not prove that an image came. Services that should answer with bytes may
// send JSON or text, and these replies have to end as errors.
TEST(ImageDispatch, RepliesAreReadAsTheServicesSendThem) {
  struct Case {
    std::string label;
    Member member;
    std::string model;
    std::string path;
    Reply reply;
    std::string shown;
  };
  // Where the JSON holds a sentence for the user, that sentence is the error; otherwise a general
  // one is given. The last case differs from the text reply before it in its image/png type, and
  // that makes it a file.
  const std::vector<Case> cases = {
      {"GPT Image without output_format, size or usage", Member::OpenAI, "gpt-image-1", "/v1/images/generations",
       Reply::json(200, R"({"created":1,"data":[{"b64_json":"AAAA"}]})"), "AAAA"},
      {"xAI in Base64", Member::XAI, "grok-2-image-1212", "/v1/images/generations",
       Reply::json(200, R"({"data":[{"b64_json":"AAAA","revised_prompt":""}]})"), "AAAA"},
      {"Stability answering JSON to an image request", Member::Stability, "sd3", "/generate/sd3",
       Reply::json(200, R"({"id":"e1","name":"content_moderation","errors":["Your request was flagged by our content moderation system."]})"),
       "error: Your request was flagged by our content moderation system."},
      {"Hugging Face answering JSON without a message", Member::HuggingFace, "sd3", "/hf-inference/models/sd3",
       Reply::json(200, R"({"estimated_time":20.0})"), "error: The reply held no image"},
      {"Hugging Face answering text", Member::HuggingFace, "sd3", "/hf-inference/models/sd3",
       Reply::text(200, "Model is loading"), "error: The reply held no image"},
      {"an image is kept", Member::Stability, "sd3", "/generate/sd3", Reply::text(200, "PNG", "image/png"), "BytesFile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fixture f;
    f.server.route("POST", c.path, c.reply);
    const std::string shown = describe_image_reply(f.harness.run(f.provider(c.member).request_image(image(c.model))));
    // Errors are compared in full. A success is printed with all its fields, so only the telling
    // piece is looked for.
    if (c.shown.starts_with("error: ")) {
      EXPECT_EQ(shown, c.shown);
    } else {
      EXPECT_THAT(shown, HasSubstr(c.shown));
    }
  }
}

// One request reaches the server and is refused there; each of the later ones has to stop before
// it is sent.
TEST(ImageDispatch, FailuresBeforeAndAfterTheSend) {
  Fixture f;
  f.server.route("POST", "/v1/images/generations",
                 Reply::json(400, R"({"error":{"message":"Your prompt was rejected","type":"invalid_request_error"}})"));
  EXPECT_EQ(describe_image_reply(f.harness.run(f.provider(Member::OpenAI).request_image(image("dall-e-2")))),
            "error: Your prompt was rejected");
  // All of these ask for an unknown model, so a key message proves that the key is checked first.
  // For OpenAI that is the reverse of its chat order, where the model comes first.
  const std::vector<std::pair<Provider, std::string>> cases = {
      {f.provider(Member::Vercel), "error: Vercel does not support image request"},
      {f.provider(Member::OpenAI, std::nullopt), "error: Provide your OpenAI API key in settings to continue"},
      {f.provider(Member::OpenAI), "error: model id should be valid"},
      {f.provider(Member::XAI, std::nullopt), "error: provide your xAI API key in the settings to continue"},
      {f.provider(Member::XAI), "error: api request should be valid"},
  };
  for (const auto& [provider, message] : cases) {
    EXPECT_EQ(describe_image_reply(f.harness.run(provider.request_image(image("no-such-model")))), message);
  }
  // Only the first request counts; the five cases after it sent nothing.
  EXPECT_EQ(f.server.request_count(), 1u);
}

TEST(ProviderUrls, ABasesTrailingSlashesAreNotDoubled) {
  Fixture f;
  // A chat, a model list, Anthropic's own join and an image request.
  const auto send_each = [&](const std::string& base_path) {
    // The base replaces the one the fixture set, which has no trailing slash.
    const SharedString base(f.server.url(base_path));
    Provider lm_studio = f.provider(Member::LMStudio);
    lm_studio.set_api_base_(base);
    // No route is set and the results are dropped: the server records the target whatever it
    // answers, and only targets matter here.
    f.harness.run(lm_studio.request_stream_language(chat("m")));
    f.harness.run(lm_studio.request_models());
    Provider anthropic = f.provider(Member::Anthropic);
    anthropic.set_api_base_(base);
    f.harness.run(anthropic.request_stream_language(chat("claude-sonnet-4-5")));
    Provider open_ai = f.provider(Member::OpenAI);
    open_ai.set_api_base_(base);
    f.harness.run(open_ai.request_image(image("dall-e-3", {})));
  };
  // One slash, two slashes and a path of its own: the slashes at the end go, while "/proxy" stays.
  // So "//" and "/v1/messages" give "/v1/messages", and "/proxy/" gives "/proxy/v1/messages".
  send_each("/");
  send_each("//");
  send_each("/proxy/");
  std::vector<std::string> targets;
  for (const auto& request : f.server.requests()) targets.push_back(request.target);
  // Four targets for each base, in the order in which send_each makes its requests.
  EXPECT_THAT(targets, ElementsAre("/v1/chat/completions", "/api/v0/models", "/v1/messages", "/v1/images/generations",
                                   "/v1/chat/completions", "/api/v0/models", "/v1/messages", "/v1/images/generations",
                                   "/proxy/v1/chat/completions", "/proxy/api/v0/models", "/proxy/v1/messages",
                                   "/proxy/v1/images/generations"));
}

// No voice is set, so the body carries "alloy". The reply becomes one audio entry.
TEST(SpeechDispatch, PostsTheSpeechRecordAndKeepsTheAudioUnread) {
  Fixture f;
  f.server.route("POST", "/v1/audio/speech", Reply::text(200, "ID3 audio", "audio/mpeg"));
  auto result = f.harness.run(f.provider(Member::OpenAI).request_audio({.model_id = "tts-1", .input = "Hello"}));
  ASSERT_TRUE(result.has_value()) << result.error().message();
  ASSERT_EQ(result->audios.size(), 1u);
  EXPECT_EQ(f.server.requests()[0].body, R"({"model":"tts-1","input":"Hello","voice":"alloy"})");
  EXPECT_EQ(f.client->sent()[0].headers,
            (std::vector<std::string>{"Content-Type: application/json", "Authorization: Bearer test-key"}));
}

// ---- Model lists ---------------------------------------------------------------

std::vector<std::string> described(const std::vector<api::Model>& models) {
  // Turns each model into one line, with flags as 0 or 1. The "text" flag says only that some
  // input modality is listed, not which one.
  std::vector<std::string> rows;
  for (const api::Model& model : models) {
    // Throws for a model that is not a language model, so a list that let another kind through
    // would fail the test.
    const auto& m = std::get<api::LanguageModel>(model);
    rows.push_back(fmt::format("{} / {} text:{:d} enabled:{:d} reasoning:{:d}", m.id, m.name,
                               !m.input_modalities.empty(), m.is_enabled, m.is_reasoning_supported));
  }
  return rows;
}

std::string lm_studio_model(std::string id, std::string type) {
  // Doubled braces are fmt's way to write a single one. The 4096 is also searched for by the
  // strict reader test, which puts null in its place.
  return fmt::format(
      R"({{"id":"{}","object":"model","type":"{}","publisher":"p","arch":"a","compatibility_type":"gguf",)"
      R"("quantization":"Q4","state":"loaded","max_context_length":4096}})",
      id, type);
}

// The type decides what is kept: "llm" and "vlm" stay, "embeddings" goes.
TEST(ModelLists, LmStudioKeepsLanguageModels) {
  Fixture f;
  f.server.route("GET", "/api/v0/models",
                 Reply::json(200, R"({"object":"list","data":[)" + lm_studio_model("openai/gpt-oss-20b", "llm") + "," +
                                      lm_studio_model("nomic-embed", "embeddings") + "," +
                                      lm_studio_model("gpt-oss-120b", "vlm") + "]}"));
  const auto models = f.harness.run(f.provider(Member::LMStudio).request_models());
  ASSERT_TRUE(models.has_value()) << models.error().message();
  // Reasoning is on for "openai/gpt-oss-20b" but off for "gpt-oss-120b", which lacks the "openai/"
  // in front. Name and id are the same for this provider.
  EXPECT_THAT(described(*models), ElementsAre("openai/gpt-oss-20b / openai/gpt-oss-20b text:1 enabled:1 reasoning:1",
                                              "gpt-oss-120b / gpt-oss-120b text:1 enabled:1 reasoning:0"));
  // No key goes to LM Studio, nor to OpenRouter.
  EXPECT_EQ(f.client->sent()[0].headers, std::vector<std::string>{"Accept: application/json"});
}

// Names lose their vendor prefix before sorting, so the order follows what is shown and not what
// was sent.
TEST(ModelLists, OpenRouterNamesAfterTheLastColonInByteOrder) {
  Fixture f;
  const auto entry = [](std::string id, std::string name) {
    return fmt::format(R"({{"id":"{}","name":"{}","created":-1,"description":"","context_length":null,"architecture":null}})",
                       id, name);
  };
  f.server.route("GET", "/api/v1/models",
                 Reply::json(200, R"({"data":[)" + entry("a/1", "Vendor: zeta") + "," + entry("b/2", "Beta") + "," +
                                      entry("c/3", "X: Y:  alpha ") + "," + entry("d/4", "Other: Beta") + "]}"));
  const auto models = f.harness.run(f.provider(Member::OpenRouter).request_models());
  ASSERT_TRUE(models.has_value()) << models.error().message();
  // "X: Y:  alpha " becomes "alpha": the text after the last colon, with the spaces trimmed.
  // Capitals come before small letters in byte order, so "Beta" precedes "alpha". The two entries
  // named "Beta" stay in the order of the reply.
  EXPECT_THAT(described(*models), ElementsAre("b/2 / Beta text:0 enabled:0 reasoning:0",
                                              "d/4 / Beta text:0 enabled:0 reasoning:0",
                                              "c/3 / alpha text:0 enabled:0 reasoning:0",
                                              "a/1 / zeta text:0 enabled:0 reasoning:0"));
}

// The ids starting with "meta-llama/" and "CohereLabs/" are dropped here, while "cohere/z" stays.
TEST(ModelLists, PublicAiDropsExcludedModelsAndNeedsAKey) {
  Fixture f;
  const auto entry = [](std::string id) {
    return fmt::format(R"({{"id":"{}","object":"model","created":1,"owned_by":"o"}})", id);
  };
  f.server.route("GET", "/v1/models",
                 Reply::json(200, R"({"data":[)" + entry("swiss-ai/apertus") + "," + entry("meta-llama/x") + "," +
                                      entry("CohereLabs/y") + "," + entry("cohere/z") + "]}"));
  EXPECT_EQ(f.harness.run(f.provider(Member::PublicAICo, std::nullopt).request_models()).error().message(),
            "Provide your PublicAI.co/SwissAI API key in settings to continue");
  // The missing key is found before anything is sent, unlike a key the service would refuse.
  EXPECT_EQ(f.server.request_count(), 0u);
  const auto models = f.harness.run(f.provider(Member::PublicAICo).request_models());
  ASSERT_TRUE(models.has_value()) << models.error().message();
  EXPECT_THAT(described(*models), ElementsAre("swiss-ai/apertus / swiss-ai/apertus text:1 enabled:0 reasoning:0",
                                              "cohere/z / cohere/z text:1 enabled:0 reasoning:0"));
  EXPECT_EQ(f.client->sent()[0].headers,
            (std::vector<std::string>{"Accept: application/json", "Authorization: Bearer test-key"}));
}

TEST(ModelLists, Failures) {
  Fixture f;
  f.server.route("GET", "/api/v0/models", Reply::text(500, "oops"));
  // The message joins the provider, the status and the body's text.
  EXPECT_EQ(f.harness.run(f.provider(Member::LMStudio).request_models()).error().message(),
            "LM Studio request models error: 500 Internal Server Error oops");
  // One bad entry rejects the whole list.
  f.server.route("GET", "/api/v1/models",
                 Reply::json(200, R"({"data":[{"id":"a","name":"A","created":1,"description":""},{"id":"b","name":"B","created":1}]})"));
  // The second entry has no description. The first is complete, yet it isn't returned either.
  const auto rejected = f.harness.run(f.provider(Member::OpenRouter).request_models());
  ASSERT_FALSE(rejected.has_value());
  EXPECT_EQ(rejected.error().message(), "OpenRouter request models error");
  // The outer message only names the request; the field that was missing is found in the root
  // cause.
  EXPECT_THAT(rejected.error().root_cause(), HasSubstr("description"));
}

// A local server's list of megabytes, which fails to read: every line logged
// about it, at any level, shows a preview of what it sent.
TEST(ModelLists, AListOfMegabytesIsLoggedAsAPreview) {
  Fixture f;
  // The type is a number where a text is expected, so the list fails to read although its JSON is
  // valid, and the failure happens next to an id of 4,000,000 characters.
  f.server.route("GET", "/api/v0/models",
                 Reply::json(200, R"({"data":[{"id":")" + std::string(4'000'000, 'q') + R"(","type":7}]})"));
  xlog::testing::LogCapture capture;  // every level, trace included
  ASSERT_FALSE(f.harness.run(f.provider(Member::LMStudio).request_models()).has_value());
  // Without this, a log that had no lines would pass the loop below.
  ASSERT_FALSE(capture.messages(xlog::Level::Debug).empty()) << "the body is logged";
  // Every record must stay under 1,000 bytes. On a failure only the first 200 are printed, so the
  // test's own output stays short as well.
  for (const auto& record : capture.records()) EXPECT_LT(record.message.size(), 1'000u) << record.message.substr(0, 200);
}

// Fixes what the readers tolerate. Unknown keys are skipped, but a wrong type, a fraction for a
// whole number or a repeated key rejects the reply.
TEST(ModelLists, OpenRouterReaderIsStrict) {
  struct Case {
    std::string label;
    std::string model;
    bool accepted;
  };
  // The four members an entry must have, without braces, so that cases can append to them.
  const std::string base = R"("id":"a","name":"A","created":1,"description":"d")";
  // Null is accepted for context_length and architecture but not for supported_parameters.
  // "created" may be negative, while context_length may not.
  const std::vector<Case> cases = {
      {"defaults", "{" + base + "}", true},
      {"nulls", "{" + base + R"(,"context_length":null,"architecture":null})", true},
      {"architecture without modalities", "{" + base + R"(,"architecture":{"tokenizer":"x"}})", true},
      {"extra nested keys", "{" + base + R"(,"pricing":{"a":[1,{"b":2}]}})", true},
      {"negative created", R"({"id":"a","name":"A","created":-5,"description":"d"})", true},
      {"supported_parameters null", "{" + base + R"(,"supported_parameters":null})", false},
      {"created with a fraction", R"({"id":"a","name":"A","created":1.5,"description":"d"})", false},
      {"negative context_length", "{" + base + R"(,"context_length":-1})", false},
      {"repeated key", "{" + base + R"(,"id":"b"})", false},
  };
  for (const Case& c : cases) {
    const auto list = xstd::json::from_str<model_list::open_router::ModelsResponse>(R"({"data":[)" + c.model + "]}");
    EXPECT_EQ(list.has_value(), c.accepted) << c.label;
  }
  // Text after the closing brace makes the whole reply invalid.
  EXPECT_FALSE(xstd::json::from_str<model_list::open_router::ModelsResponse>(R"({"data":[]} x)").has_value());
  // LM Studio's max_context_length may not be null. The entry is built twice, once to change and
  // once to find the place of "4096"; both texts are equal, so the position fits.
  EXPECT_FALSE(xstd::json::from_str<model_list::lm_studio::ModelsResponse>(
                   R"({"data":[)" + lm_studio_model("a", "llm").replace(lm_studio_model("a", "llm").find("4096"), 4, "null") + "]}")
                   .has_value());
}

// The list is not sorted: "llama3:8b" stays ahead of "aya:8b". Ollama's entries say nothing about
// modalities, so every flag is 0.
TEST(ModelLists, OllamaListsLocalModelsInServerOrder) {
  Fixture f;
  f.server.route("GET", "/api/tags",
                 Reply::json(200, R"({"models":[{"name":"llama3:8b","modified_at":"2024-01-01T00:00:00Z","size":1},)"
                                  R"({"name":"aya:8b","modified_at":"2024-01-01T00:00:00Z","size":2}]})"));
  const auto models = f.harness.run(f.provider(Member::Ollama, std::nullopt).request_models());
  ASSERT_TRUE(models.has_value()) << models.error().message();
  EXPECT_THAT(described(*models), ElementsAre("llama3:8b / llama3:8b text:0 enabled:0 reasoning:0",
                                              "aya:8b / aya:8b text:0 enabled:0 reasoning:0"));
  f.server.route("GET", "/api/tags", Reply::text(500, "ollama is starting"));
  // As for a chat, the body's text alone is the message, without the provider's name or the
  // status.
  EXPECT_EQ(f.harness.run(f.provider(Member::Ollama, std::nullopt).request_models()).error().message(),
            "ollama is starting");
}

// Wraps a provider in the future that refresh_models takes. The parameter is taken by value, so
// the coroutine owns it until it is run.
zuda::future::Future<xstd::Result<Provider>> ready_copy(Provider provider) { co_return provider; }

TEST(ModelLists, SettingsRefreshAsksOnlyUpdatableProviders) {
  Fixture f;
  // The outer result tells whether the refresh worked, the inner optional whether the provider was
  // asked at all. For Anthropic it works and gives no list.
  const auto anthropic = f.harness.run(refresh_models(ready_copy(f.provider(Member::Anthropic))));
  ASSERT_TRUE(anthropic.has_value());
  EXPECT_FALSE(anthropic->has_value());
  f.server.route("GET", "/api/v0/models", Reply::json(200, R"({"data":[]})"));
  const auto lm_studio = f.harness.run(refresh_models(ready_copy(f.provider(Member::LMStudio))));
  ASSERT_TRUE(lm_studio.has_value() && lm_studio->has_value());
  // Two steps in: through the result, then through the optional. An empty list differs from no
  // list, which would mean that the provider wasn't asked.
  EXPECT_THAT(**lm_studio, IsEmpty());
  // The single request is LM Studio's, so the refresh for Anthropic sent nothing.
  EXPECT_EQ(f.server.request_count(), 1u);
}

}  // namespace
}  // namespace ai::provider::tests
