#pragma once

// Our client of an Ollama server, over the program's HttpClient.
//
//   ollama::Client client(address, http_client);          // address ends in "/"
//   auto models = co_await client.local_models();         // GET address + "api/tags"
//   auto stream = co_await client.chat(chat_request_from_api_request(std::move(request)));
//
// Chat goes to "api/chat" with the system prompt first and the whole history,
// so a conversation goes on where it left off. The reply is newline-delimited
// JSON, one record per line:
//   {"message": {"role": "assistant", "content": "Hel"}, "done": false}
//   {"error": "model 'x' not found"}
// The records that arrive together make one reply item, their texts joined
// ("Hel" and "lo" in one chunk give "Hello"); a record cut across chunks is
// decoded once it is whole. An "error" record ends the reply with its message
// after the texts before it; a line that cannot be read or is no record
// gives an error item when the body ends, after all the text.
//
// A status outside 200-299 fails the request with the body's "error"
// ({"error": "…"}, or {"error": {"message": "…"}} from servers that answer
// in that form), else the body's text, else the status line. Chat carries
// the streaming time limits (no total, a limit on silence); the model list
// keeps the client's own total timeout. Ollama takes no key.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/api/model.h"
#include "ai/api/request.h"
#include "ai/provider/response_stream.h"
#include "http_client/http_client.h"
#include "http_client/uri.h"
#include "xstd/error.h"
#include "xstd/json/schema.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"
#include "zuda/future/future.h"

namespace ai::ollama {

// The sampling options Ollama is given; each is present exactly when the
// request's source is. The frequency penalty goes to "repeat_penalty" as it
// is, without rescaling; the output token limit is "num_predict".
struct ModelOptions {
  std::optional<float> temperature;
  std::optional<float> repeat_penalty;
  std::optional<std::uint32_t> top_k;
  std::optional<float> top_p;
  std::optional<std::int64_t> num_predict;
};

ModelOptions model_options_from_api_request(const api::Request& request);

struct ChatMessage {
  // "system", "user" or "assistant".
  std::string role;
  xstd::SharedString content;
  // The message's pictures, each its Base64 text; left out when there are none.
  std::vector<xstd::SharedString> images = {};
};

struct ChatRequest {
  xstd::SharedString model;
  std::vector<ChatMessage> messages;
  ModelOptions options;
  bool stream = true;
};

// The system prompt (when there is one) first, then every message as its
// role, its content's text and its content's Base64 files as its images (a
// model that cannot read them answers as it does).
ChatRequest chat_request_from_api_request(api::Request request);

// One entry of "api/tags"; only the name is used.
struct LocalModel {
  xstd::SharedString name;
};

struct LocalModels {
  std::vector<LocalModel> models;
};

// A model named after the entry, every flag false, no modalities.
api::Model api_model_from_local_model(LocalModel model);

constexpr auto json_schema(std::type_identity<ModelOptions>) {
  using namespace xstd::json;
  return record(member("temperature", &ModelOptions::temperature),
                member("repeat_penalty", &ModelOptions::repeat_penalty), member("top_k", &ModelOptions::top_k),
                member("top_p", &ModelOptions::top_p), member("num_predict", &ModelOptions::num_predict));
}
constexpr auto json_schema(std::type_identity<ChatMessage>) {
  using namespace xstd::json;
  return record(member("role", &ChatMessage::role), member("content", &ChatMessage::content),
                member("images", &ChatMessage::images).or_default().omit_when_empty());
}
constexpr auto json_schema(std::type_identity<ChatRequest>) {
  using namespace xstd::json;
  return record(member("model", &ChatRequest::model), member("messages", &ChatRequest::messages),
                member("options", &ChatRequest::options), member("stream", &ChatRequest::stream));
}
constexpr auto json_schema(std::type_identity<LocalModel>) {
  return xstd::json::record(xstd::json::member("name", &LocalModel::name));
}
constexpr auto json_schema(std::type_identity<LocalModels>) {
  return xstd::json::record(xstd::json::member("models", &LocalModels::models));
}

class Client {
 public:
  // `address` ends in "/": paths are appended to it.
  Client(http_client::Uri address, std::shared_ptr<http_client::HttpClient> http_client);

  // The server's local models, in its order.
  zuda::future::Future<xstd::Result<std::vector<LocalModel>>> local_models() const;
  // The streamed reply; nothing is read from it before the stream is pulled.
  zuda::future::Future<xstd::Result<provider::ResponseStream>> chat(ChatRequest request) const;

 private:
  http_client::Uri address_;
  std::shared_ptr<http_client::HttpClient> http_client_;
};

// The stream of reply items of an "api/chat" body.
provider::ResponseStream chat_stream(http_client::AsyncBody body);

}  // namespace ai::ollama
