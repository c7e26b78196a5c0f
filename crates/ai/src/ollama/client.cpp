#include "ai/ollama/client.h"

#include <string_view>
#include <utility>
#include <variant>

#include "ai/provider/line_reader.h"
#include "ai/provider/line_stream.h"
#include "ai/provider/model_list.h"
#include "ai/provider/response_error.h"
#include "provider/outgoing.h"
#include "http_client/status.h"
#include "xlog/xlog.h"
#include "xstd/co_try.h"
#include "xstd/truncate.h"
#include "xstd/json/codec.h"
#include "xstd/utf8.h"

namespace ai::ollama {
namespace {

constexpr std::string_view kClientLogTarget = "ai::provider::ollama::client";

// One line of the chat reply; a record carries a text, an error, or neither
// (the closing record's statistics).
struct ChatRecord {
  struct Message {
    std::optional<xstd::SharedString> content;
  };
  std::optional<Message> message;
  std::optional<provider::ErrorMessage> error;
};

constexpr auto json_schema(std::type_identity<ChatRecord::Message>) {
  return xstd::json::record(xstd::json::member("content", &ChatRecord::Message::content));
}
constexpr auto json_schema(std::type_identity<ChatRecord>) {
  return xstd::json::record(xstd::json::member("message", &ChatRecord::message),
                            xstd::json::member("error", &ChatRecord::error));
}

std::optional<float> narrowed(std::optional<double> value) {
  if (!value) return std::nullopt;
  return static_cast<float>(*value);
}

// The lines of the body as they arrive. A pull takes every line that is
// already there, so the records one chunk brought make one item. An "error"
// record ends the reply right after the texts before it; the error of a line
// that cannot be read or is no record is held back until the body ends (the
// policy of provider/response_stream.h).
class ChatSource final : public provider::ResponseSource {
 public:
  explicit ChatSource(http_client::AsyncBody body) : lines_(std::move(body)) {}

  provider::ItemPoll poll_next(const zuda::future::Waker& waker) override {
    if (auto due = owed_.take_due()) return std::move(*due);
    std::optional<std::string> texts;
    for (;;) {
      const provider::LinePoll polled = lines_.poll_line(waker);
      if (!polled || !*polled) {
        // Nothing more for now, or the end: what was gathered is the item.
        if (texts) return *owed_.give(text(std::move(*texts)));
        if (!polled) return std::nullopt;
        return owed_.take_at_end();
      }
      auto ending = take(**polled, texts);
      if (!ending) continue;
      provider::Mapped mapped = texts ? text(std::move(*texts)) : provider::Mapped{};
      mapped.ending = std::move(*ending);
      return *owed_.give(std::move(mapped));
    }
  }

 private:
  static provider::Mapped text(std::string text) { return provider::text_item(xstd::SharedString(std::move(text))); }

  // Adds a record's text to `texts`; the error that ends the reply, if the
  // line stands for one.
  std::optional<xstd::Error> take(const provider::Line& line, std::optional<std::string>& texts) {
    if (!line) {
      owed_.hold(line.error());
      return std::nullopt;
    }
    if (line->find_first_not_of(" \t\r") == std::string_view::npos) return std::nullopt;
    auto record = xstd::json::from_str<ChatRecord>(*line);
    if (!record) {
      XLOG_ERROR_T(kClientLogTarget, "chat record error={}, line={}", record.error().message(),
                   xstd::log_preview(*line));
      owed_.hold(std::move(record).error());
      return std::nullopt;
    }
    if (record->error) return xstd::Error(record->error->message.to_string());
    if (!texts) texts.emplace();
    if (record->message && record->message->content) texts->append(record->message->content->view());
    return std::nullopt;
  }

  provider::LineReader lines_;
  provider::OwedItems owed_;
};

// A failed reply's message: the "error" of its body ({"error": "…"}, or an
// object holding it under "message"), else the body's text (bytes that are
// no UTF-8 replaced), else the status line; or the failure reading it (a body
// past the error reply's limit among them) under the status line.
zuda::future::Future<xstd::Error> error_of(http_client::Response reply) {
  const std::uint16_t status = reply.status;
  auto reading = http_client::read_to_end(std::move(reply.body), provider::kErrorBodyLimit);
  auto body = co_await std::move(reading);
  if (!body) co_return std::move(body).error().context(http_client::status::status_line(status));
  if (auto error = xstd::json::from_str<provider::ResponseStringError>(*body)) {
    co_return xstd::Error(std::string(error->message()));
  }
  if (body->find_first_not_of(" \t\r\n") == std::string::npos) {
    co_return xstd::Error(http_client::status::status_line(status));
  }
  co_return xstd::Error(xstd::utf8::lossy(*body));
}

// The reply to `request` when its status is a success; else the builder's,
// the transport's or the failed reply's error.
zuda::future::Future<xstd::Result<http_client::Response>> successful_reply(
    std::shared_ptr<http_client::HttpClient> client, xstd::Result<http_client::Request> request) {
  auto sending = provider::outgoing::send_built(std::move(client), std::move(request));
  auto reply = co_await std::move(sending);
  XCO_TRY(reply);
  if (!provider::is_success_status(reply->status)) {
    auto failing = error_of(std::move(*reply));
    xstd::Error error = co_await std::move(failing);
    co_return std::unexpected(std::move(error));
  }
  co_return std::move(*reply);
}

zuda::future::Future<xstd::Result<std::vector<LocalModel>>> fetch_local_models(
    http_client::Uri address, std::shared_ptr<http_client::HttpClient> client) {
  auto request = provider::outgoing::build(http_client::Method::GET, address.text() + "api/tags", {}, {});
  auto sending = successful_reply(std::move(client), std::move(request));
  auto reply = co_await std::move(sending);
  XCO_TRY(reply);
  auto reading = http_client::read_to_end(std::move(reply->body), provider::model_list::kModelListLimit);
  auto body = co_await std::move(reading);
  XCO_TRY(body);
  auto list = xstd::json::from_str<LocalModels>(*body);
  XCO_TRY(list);
  co_return std::move(list->models);
}

zuda::future::Future<xstd::Result<provider::ResponseStream>> send_chat(
    http_client::Uri address, std::shared_ptr<http_client::HttpClient> client, ChatRequest chat) {
  auto request = provider::outgoing::build(http_client::Method::POST, address.text() + "api/chat",
                                           {provider::outgoing::json()},
                                           http_client::AsyncBody(xstd::json::to_string(chat)),
                                           provider::outgoing::kStreamTimeouts);
  auto sending = successful_reply(std::move(client), std::move(request));
  auto reply = co_await std::move(sending);
  XCO_TRY(reply);
  co_return chat_stream(std::move(reply->body));
}

}  // namespace

ModelOptions model_options_from_api_request(const api::Request& request) {
  return ModelOptions{
      .temperature = narrowed(request.temperature),
      .repeat_penalty = narrowed(request.frequency_penalty),
      .top_k = request.top_k ? std::optional(static_cast<std::uint32_t>(*request.top_k)) : std::nullopt,
      .top_p = narrowed(request.top_p),
      .num_predict = request.output_token_limit,
  };
}

ChatRequest chat_request_from_api_request(api::Request request) {
  ChatRequest chat{.model = std::move(request.model_id), .messages = {},
                   .options = model_options_from_api_request(request), .stream = true};
  if (request.system_prompt) chat.messages.push_back({.role = "system", .content = *request.system_prompt});
  for (const api::Message& message : request.messages) {
    const bool is_user = std::holds_alternative<api::UserMessage>(message);
    ChatMessage sent{.role = is_user ? "user" : "assistant", .content = message.content_text()};
    for (api::Base64File& file : message.content().base64_files().value_or(std::vector<api::Base64File>())) {
      sent.images.push_back(std::move(file.base64));
    }
    chat.messages.push_back(std::move(sent));
  }
  return chat;
}

api::Model api_model_from_local_model(LocalModel model) {
  return api::LanguageModel{.id = model.name, .name = model.name};
}

Client::Client(http_client::Uri address, std::shared_ptr<http_client::HttpClient> http_client)
    : address_(std::move(address)), http_client_(std::move(http_client)) {}

// Both run on copies: the future may outlive the client.
zuda::future::Future<xstd::Result<std::vector<LocalModel>>> Client::local_models() const {
  return fetch_local_models(address_, http_client_);
}

zuda::future::Future<xstd::Result<provider::ResponseStream>> Client::chat(ChatRequest request) const {
  return send_chat(address_, http_client_, std::move(request));
}

provider::ResponseStream chat_stream(http_client::AsyncBody body) {
  return provider::ResponseStream(std::make_unique<ChatSource>(std::move(body)));
}

}  // namespace ai::ollama
