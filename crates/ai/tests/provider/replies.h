#pragma once

// What the provider reply tests share: a reply played by the local test
// server through the program's own request_stream_language, cut as the test
// asks, and read the way the chat reads it — text until the first error
// item, which is why the reply ended.

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ai/api/request.h"
#include "ai/provider/provider.h"
#include "http_client/testing/byte_cuts.h"
#include "http_client/testing/test_server.h"
#include "stream_http_client/testing/harness.h"
#include "xstd/shared_string.h"
#include "zuda/future/future.h"

namespace ai::provider::tests {

// Where a provider's chat requests go.
struct Wire {
  Member member;
  std::string model;
  std::string path;
  std::string content_type = "text/event-stream";
};

inline const Wire kOpenAIWire{Member::OpenAI, "gpt-4o", "/v1/responses"};
inline const Wire kAnthropicWire{Member::Anthropic, "claude-sonnet-4-5", "/v1/messages"};
inline const Wire kGoogleWire{Member::GoogleAI, "gemini-2.5-flash",
                              "/v1beta/models/gemini-2.5-flash:streamGenerateContent"};
inline const Wire kOpenRouterWire{Member::OpenRouter, "openai/gpt-4o", "/api/v1/chat/completions"};
inline const Wire kLmStudioWire{Member::LMStudio, "qwen3-8b", "/v1/chat/completions"};
inline const Wire kXaiWire{Member::XAI, "Grok4", "/v1/chat/completions"};
inline const Wire kHuggingFaceWire{Member::HuggingFace, "meta-llama/Llama-3.1-8B-Instruct", "/v1/chat/completions"};
inline const Wire kOllamaWire{Member::Ollama, "llama3", "/api/chat", "application/x-ndjson"};

// What the user sees of a reply: its text, and how it ended: "completed",
// or "error: " and the message shown.
struct Outcome {
  std::string text;
  std::string end = "completed";

  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    return out << "{text: \"" << outcome.text << "\", end: " << outcome.end << "}";
  }
};

inline Outcome ended_with(std::string text, std::string message) {
  return Outcome{std::move(text), "error: " + std::move(message)};
}

// The reply read as the chat reads it.
inline zuda::future::Future<Outcome> read_reply(ResponseStream stream) {
  Outcome outcome;
  for (;;) {
    auto item = co_await stream.next();
    if (!item) co_return outcome;
    if (!*item) {
      outcome.end = "error: " + item->error().message();
      co_return outcome;
    }
    if ((*item)->content) outcome.text += (*item)->content->text().view();
  }
}

// The ways the server cuts a body into the chunks it sends: whole, at
// random places (three seeds), and one byte at a time.
struct Cuts {
  std::string name;
  std::vector<std::string> pieces;
};

inline std::vector<Cuts> cuts_of(const std::string& body) {
  std::vector<Cuts> cuts = {{"whole", {body}}};
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    cuts.push_back({"random cuts, seed " + std::to_string(seed), http_client::testing::split_randomly(body, seed, 24)});
  }
  cuts.push_back({"one byte at a time", http_client::testing::split_every(body, 1)});
  return cuts;
}

// A local server and the program's client, to play replies to one provider's
// requests.
class ReplyPlayer {
 public:
  // The outcome of a chat request answered with `pieces` under `status`
  // (the wire's own content type for a success, JSON for a failure).
  Outcome play(const Wire& wire, std::vector<std::string> pieces, int status = 200) {
    const std::string content_type = status == 200 ? wire.content_type : "application/json";
    server_.route("POST", wire.path,
                  http_client::testing::Reply::stream(status, content_type).chunks(std::move(pieces)));
    Provider provider(wire.member, client_);
    provider.set_api_base_(xstd::SharedString(server_.url("")));
    provider.set_api_key_(xstd::SharedString("test-key"));
    return harness_.run(exchange(std::move(provider), wire.model));
  }

 private:
  static zuda::future::Future<Outcome> exchange(Provider provider, std::string model) {
    api::Request request{.model_id = xstd::SharedString(std::move(model)),
                         .messages = {api::UserMessage{api::Content(xstd::SharedString("Hi"))}}};
    auto opening = provider.request_stream_language(std::move(request));
    auto stream = co_await std::move(opening);
    if (!stream) co_return ended_with("", stream.error().message());
    auto reading = read_reply(std::move(*stream));
    co_return co_await std::move(reading);
  }

  http_client::testing::TestServer server_;
  stream_http_client::testing::Harness harness_;
  std::shared_ptr<http_client::HttpClient> client_ = std::make_shared<stream_http_client::StreamHttpClient>(
      stream_http_client::StreamHttpClient::new_from_timeout(std::chrono::seconds(30)));
};

// "data: " and the record, then a blank line.
inline std::string data_event(const std::string& data) { return "data: " + data + "\n\n"; }

// An "event:" line naming the type, then the record.
inline std::string typed_event(const std::string& type, const std::string& data) {
  return "event: " + type + "\n" + data_event(data);
}

}  // namespace ai::provider::tests
