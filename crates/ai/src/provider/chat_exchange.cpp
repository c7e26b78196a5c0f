/*
 * Sends one streaming chat request to a provider and returns the reply as a stream.
 * exchange_stream_language() is the way in and awaits exchange_chat(), which passes Ollama to its
 * own client and takes the other members through prepare_chat(). The ChatSend that comes back
 * holds the request together with what is needed later: where to log, how to read an error and
 * which parser gets the body. A success status hands the body to that parser; any other turns the
 * reply into an error message.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "ai/anthropic/request.h"
#include "ai/anthropic/response_stream.h"
#include "ai/anthropic/xrequest.h"
#include "ai/api/catalogue.h"
#include "ai/chat_completions/request.h"
#include "ai/chat_completions/response_stream.h"
#include "ai/google_ai/request.h"
#include "ai/google_ai/response.h"
#include "ai/google_ai/response_error.h"
#include "ai/hugging_face/request.h"
#include "ai/ollama/client.h"
#include "ai/open_router/request.h"
#include "ai/open_router/response_stream.h"
#include "ai/provider/response_error.h"
#include "ai/provider/transfer_failure.h"
#include "ai/responses_api/request.h"
#include "ai/responses_api/response_stream.h"
#include "ai/vercel/request.h"
#include "ai/x_ai/request.h"
#include "provider/exchange.h"
#include "provider/outgoing.h"
#include "xlog/xlog.h"
#include "xstd/co_try.h"
#include "xstd/truncate.h"
#include "xstd/json/codec.h"

// Chat requests. Each member runs the same sequence — key check, conversion,
// URL, headers, body, send, status, parser — in its own order and with its
// own texts; prepare_* does everything up to the send and fails before
// anything goes out, exchange_stream_language sends and reads the head.

namespace ai::provider {
namespace {

using http_client::Method;

// Which reader error_message() uses on a failed reply: ResponseError, ResponseStringError or the
// ResponseError of google_ai.
enum class ErrorForm : std::uint8_t { Common, String, Google };
using Parser = ResponseStream (*)(http_client::AsyncBody);

constexpr std::string_view kApiRequestShouldBeValid = "api request should be valid";

// Where a member logs the reply's status, and how the line reads.
struct StatusLine {
  std::string_view target;
  // The status number follows the label directly, so the label brings its own separator:
  // "http_response, status=" and 404 read "http_response, status=404".
  std::string_view label;
};

// A chat request ready to go and how to read its reply.
struct ChatSend {
  http_client::Request request;
  ErrorForm error_form;
  // Called only after a success status, and given the reply's body.
  Parser parser;
  // Empty for the members whose status is not logged: xAI, LM Studio and Vercel.
  std::optional<StatusLine> status_line;
  // OpenAI logs a failed send here, at error level.
  std::optional<std::string_view> send_error_target;
};

// The member's key, or its key message: the standard one, or `literal`.
xstd::Result<xstd::SharedString> require_key(const Provider& provider, std::string_view literal = {}) {
  if (provider.api_key()) return *provider.api_key();
  if (!literal.empty()) return xstd::fail(std::string(literal));
  return xstd::fail(format_provide_api_key(provider.descriptor().name).to_string());
}

// Puts the shared sentence on a failed conversion as context; a converted request passes through.
// OpenAI, xAI and Vercel use it, while an error of Google's conversion is returned without it.
template <typename T>
xstd::Result<T> wrapped(xstd::Result<T> converted) {
  return xstd::context(std::move(converted), std::string(kApiRequestShouldBeValid));
}

// The one place where the prepare functions build a request, so all of them get the stream
// timeouts. A failure to build comes back as a result, before anything is sent.
xstd::Result<http_client::Request> post_stream(std::string_view url, std::string body,
                                               std::initializer_list<outgoing::Field> fields) {
  return outgoing::build(Method::POST, url, fields, http_client::AsyncBody(std::move(body)),
                         outgoing::kStreamTimeouts);
}

// Converts before it looks for the key, so a request that cannot be converted reports that even
// when the key is missing too.
xstd::Result<ChatSend> prepare_open_ai(const Provider& provider, api::Request neutral) {
  constexpr std::string_view kProvider = "ai::provider::open_ai::provider";
  constexpr std::string_view kXrequest = "ai::provider::open_ai::language_model::responses_api::xrequest";
  const auto request = XTRY(wrapped(responses_api::request_from_api_request(std::move(neutral))));
  XLOG_TRACE_T(kProvider, "request={:?}", request);
  const auto key = XTRY(require_key(provider));
  std::string body = xstd::json::to_string(request);
  // Previewed before the body is moved into the request below.
  XLOG_TRACE_T(kXrequest, "request={}", xstd::log_preview(body));
  auto sent = XTRY(post_stream(outgoing::url(provider.api_base(), "/v1/responses"), std::move(body),
                               {outgoing::json(), outgoing::bearer(key.view())}));
  return ChatSend{std::move(sent), ErrorForm::Common, &responses_api::reply_stream,
                  StatusLine{kProvider, "http_response.status="}, kXrequest};
}

// The key comes first, and the conversion returns a plain request with no failure to check. The
// URL is kept in a variable because it is traced as well as sent.
xstd::Result<ChatSend> prepare_hugging_face(const Provider& provider, api::Request neutral) {
  constexpr std::string_view kProvider = "ai::provider::hugging_face::provider";
  const auto key = XTRY(require_key(provider));
  const std::string url = outgoing::url(provider.api_base(), "/v1/chat/completions");
  const auto request = hugging_face::request_from_api_request(std::move(neutral));
  XLOG_TRACE_T(kProvider, "api_url={:?}, request={:?}", url, request);
  auto sent = XTRY(post_stream(url, xstd::json::to_string(request), {outgoing::json(), outgoing::bearer(key.view())}));
  return ChatSend{std::move(sent), ErrorForm::String, &chat_completions::response_stream,
                  StatusLine{kProvider, "http_response.status="}, std::nullopt};
}

xstd::Result<ChatSend> prepare_open_router(const Provider& provider, api::Request neutral) {
  constexpr std::string_view kProvider = "ai::provider::open_router::provider";
  auto request = open_router::request_from_api_request(std::move(neutral));
  // The conversion leaves this unset, and the parser chosen below expects the reply in chunks.
  request.stream = true;
  XLOG_TRACE_T(kProvider, "request={:?}", request);
  // Looked up after the conversion and the trace, so the request is traced even when the key is
  // missing.
  const auto key = XTRY(require_key(provider, "provide your Open Router API key in the settings to continue"));
  std::string body = xstd::json::to_string(request);
  XLOG_TRACE_T("ai::provider::open_router::language_model::xrequest", "request_body={}", xstd::log_preview(body));
  auto sent = XTRY(post_stream(outgoing::url(provider.api_base(), "/api/v1/chat/completions"), std::move(body),
                               {outgoing::json(), outgoing::bearer(key.view())}));
  return ChatSend{std::move(sent), ErrorForm::Common, &open_router::response_stream,
                  StatusLine{kProvider, "http_response, status="}, std::nullopt};
}

xstd::Result<ChatSend> prepare_anthropic(const Provider& provider, api::Request neutral) {
  constexpr std::string_view kProvider = "ai::provider::anthropic::provider";
  auto request = anthropic::Request::from(std::move(neutral));
  request.stream = true;
  XLOG_TRACE_T(kProvider, "request={:?}", request);
  // The key travels through xrequest::request() as an optional and is tested on the result. Base,
  // key and request are all taken from that result afterwards, not from the provider.
  const auto send =
      anthropic::xrequest::request(std::move(request), provider.api_key(), provider.api_base(), provider.http_client());
  if (!send.api_key) return xstd::fail("provide your Anthropic API key in the settings to continue");
  std::string body = xstd::json::to_string(send.request);
  XLOG_TRACE_T("ai::provider::anthropic::language_model::xrequest", "request_body={}", xstd::log_preview(body));
  // Anthropic takes its key in x-api-key and not as a bearer token, and wants the API version in a
  // header.
  auto sent = XTRY(post_stream(outgoing::url(send.api_base, "/v1/messages"), std::move(body),
                               {outgoing::json(), {.name = "anthropic-version", .value = "2023-06-01"},
                                outgoing::key("x-api-key", send.api_key->view())}));
  return ChatSend{std::move(sent), ErrorForm::Common, &anthropic::response_stream,
                  StatusLine{kProvider, "http_response, status="}, std::nullopt};
}

xstd::Result<ChatSend> prepare_google_ai(const Provider& provider, api::Request neutral) {
  constexpr std::string_view kProvider = "ai::provider::google_ai::provider";
  const auto key = XTRY(require_key(provider));
  const auto request = XTRY(google_ai::Request::try_from(std::move(neutral)));
  // The model is part of the path, so the URL can only be built once the request is converted;
  // alt=sse asks for server-sent events.
  const std::string url =
      outgoing::url(provider.api_base(),
                    fmt::format("/v1beta/models/{}:streamGenerateContent?alt=sse", api::model_id(request.model)));
  XLOG_TRACE_T(kProvider, "request={:?}, api_url={}", request, url);
  // The key goes in a header of its own and is not added to the URL that was traced above.
  auto sent = XTRY(post_stream(url, xstd::json::to_string(request),
                               {outgoing::json(), outgoing::key("x-goog-api-key", key.view())}));
  return ChatSend{std::move(sent), ErrorForm::Google, &google_ai::response_stream,
                  StatusLine{kProvider, "http_response.status="}, std::nullopt};
}

xstd::Result<ChatSend> prepare_public_ai(const Provider& provider, api::Request neutral) {
  constexpr std::string_view kProvider = "ai::provider::publicai_co::provider";
  const auto key = XTRY(require_key(provider));
  const auto request = chat_completions::request_from_api_request(std::move(neutral));
  XLOG_TRACE_T(kProvider, "request={:?}", request);
  std::string body = xstd::json::to_string(request);
  XLOG_TRACE_T(kProvider, "request={}", xstd::log_preview(body));
  auto sent = XTRY(post_stream(outgoing::url(provider.api_base(), "/v1/chat/completions"), std::move(body),
                               {outgoing::json(), outgoing::bearer(key.view())}));
  return ChatSend{std::move(sent), ErrorForm::Common, &chat_completions::response_stream,
                  StatusLine{kProvider, "http_response.status="}, std::nullopt};
}

// A missing key is reported before a failed conversion, the other way round from OpenAI. With no
// status line and no send target, exchange_chat() logs nothing for this member.
xstd::Result<ChatSend> prepare_x_ai(const Provider& provider, api::Request neutral) {
  const auto key = XTRY(require_key(provider, "provide your xAI API key in the settings to continue"));
  const auto request = XTRY(wrapped(x_ai::request_from_api_request(std::move(neutral))));
  std::string body = xstd::json::to_string(request);
  XLOG_TRACE_T("ai::provider::x_ai::provider", "request={}", xstd::log_preview(body));
  auto sent = XTRY(post_stream(outgoing::url(provider.api_base(), "/v1/chat/completions"), std::move(body),
                               {outgoing::json(), outgoing::bearer(key.view())}));
  return ChatSend{std::move(sent), ErrorForm::String, &chat_completions::response_stream, std::nullopt, std::nullopt};
}

// LM Studio runs on the user's machine and takes no key, even a stored one.
xstd::Result<ChatSend> prepare_lm_studio(const Provider& provider, api::Request neutral) {
  // With no key to look up and a conversion that returns no result, building the request is the
  // one step here that can fail.
  constexpr std::string_view kProvider = "ai::provider::lm_studio::provider";
  const auto request = chat_completions::request_from_api_request(std::move(neutral));
  XLOG_TRACE_T(kProvider, "request={:?}", request);
  std::string body = xstd::json::to_string(request);
  XLOG_TRACE_T(kProvider, "request={}", xstd::log_preview(body));
  auto sent = XTRY(post_stream(outgoing::url(provider.api_base(), "/v1/chat/completions"), std::move(body),
                               {outgoing::json()}));
  return ChatSend{std::move(sent), ErrorForm::String, &chat_completions::response_stream, std::nullopt, std::nullopt};
}

// Same steps as for xAI, but an error reply is read in the common form.
xstd::Result<ChatSend> prepare_vercel(const Provider& provider, api::Request neutral) {
  const auto key = XTRY(require_key(provider, "provide your Vercel API key in the settings to continue"));
  const auto request = XTRY(wrapped(vercel::request_from_api_request(std::move(neutral))));
  std::string body = xstd::json::to_string(request);
  XLOG_TRACE_T("ai::provider::vercel::provider", "request={}", xstd::log_preview(body));
  auto sent = XTRY(post_stream(outgoing::url(provider.api_base(), "/v1/chat/completions"), std::move(body),
                               {outgoing::json(), outgoing::bearer(key.view())}));
  return ChatSend{std::move(sent), ErrorForm::Common, &chat_completions::response_stream, std::nullopt, std::nullopt};
}

// Only called for the members that speak HTTP chat themselves.
xstd::Result<ChatSend> prepare_chat(const Provider& provider, api::Request request) {
  // There is no default case: a member that is not listed runs on to the failure below.
  switch (provider.member()) {
    case Member::OpenAI: return prepare_open_ai(provider, std::move(request));
    case Member::HuggingFace: return prepare_hugging_face(provider, std::move(request));
    case Member::OpenRouter: return prepare_open_router(provider, std::move(request));
    case Member::Anthropic: return prepare_anthropic(provider, std::move(request));
    case Member::GoogleAI: return prepare_google_ai(provider, std::move(request));
    case Member::PublicAICo: return prepare_public_ai(provider, std::move(request));
    case Member::XAI: return prepare_x_ai(provider, std::move(request));
    case Member::LMStudio: return prepare_lm_studio(provider, std::move(request));
    case Member::Vercel: return prepare_vercel(provider, std::move(request));
    // Ollama does not get this far, since exchange_chat() sends it to its own client first;
    // Stability ends in the message below.
    case Member::Stability:
    case Member::Ollama: break;
  }
  return xstd::fail("{} does not support stream language request", provider.descriptor().name);
}

// The failed reply's message, read by the member's error form.
zuda::future::Future<std::string> error_message(ErrorForm form, http_client::Response reply) {
  switch (form) {
    case ErrorForm::Common: {
      auto reading = response_error_from_http_response<ResponseError>(std::move(reply));
      const ResponseError error = co_await std::move(reading);
      // The message is copied into a string because the error it comes from ends with the case.
      co_return std::string(error.message());
    }
    case ErrorForm::String: {
      auto reading = response_error_from_http_response<ResponseStringError>(std::move(reply));
      const ResponseStringError error = co_await std::move(reading);
      co_return std::string(error.message());
    }
    case ErrorForm::Google: {
      auto reading = google_ai::response_error_from_http_response(std::move(reply));
      const google_ai::ResponseError error = co_await std::move(reading);
      co_return std::string(error.message());
    }
  }
  co_return std::string();
}

}  // namespace

namespace {

// Provider and request are taken by value so that they live in the coroutine's frame; references
// could dangle once it is suspended.
zuda::future::Future<xstd::Result<ResponseStream>> exchange_chat(Provider provider, api::Request request) {
  if (provider.member() == Member::Ollama) {
    auto address = ollama_address(provider.api_base());
    XCO_TRY(address);
    // The client is a temporary and is gone before the wait starts; chat() runs on copies of its
    // address and HTTP client, so the future does not need it.
    auto chatting = ollama::Client(std::move(*address), provider.http_client())
                        .chat(ollama::chat_request_from_api_request(std::move(request)));
    co_return co_await std::move(chatting);
  }
  auto prepared = prepare_chat(provider, std::move(request));
  XCO_TRY(prepared);
  auto sending = outgoing::send_built(provider.http_client(), std::move(prepared->request));
  auto reply = co_await std::move(sending);
  // There is no status to look at here. The error is logged only for a member that names a target,
  // and is returned either way.
  if (!reply) {
    if (prepared->send_error_target) XLOG_ERROR_T(*prepared->send_error_target, "error={}", reply.error().report());
    co_return std::unexpected(std::move(reply).error());
  }
  // Logged ahead of the status check, so failed replies leave their status in the log too.
  if (const auto& line = prepared->status_line) XLOG_DEBUG_T(line->target, "{}{}", line->label, reply->status);
  // The body is spent on the message here: error_message() takes the whole reply over, and its
  // text becomes the failure.
  if (!is_success_status(reply->status)) {
    auto reading = error_message(prepared->error_form, std::move(*reply));
    co_return xstd::fail(co_await std::move(reading));
  }
  co_return prepared->parser(std::move(reply->body));
}

}  // namespace

// The exchange, with the failures of the connection under it in the words
// every provider shares.
zuda::future::Future<xstd::Result<ResponseStream>> exchange_stream_language(Provider provider, api::Request request) {
  // Copied before the provider is moved away in the next line; both the error path and the stream
  // below need it.
  const std::string name(provider.descriptor().name);
  auto exchanging = exchange_chat(std::move(provider), std::move(request));
  auto stream = co_await std::move(exchanging);
  if (!stream) {
    // When transfer_failure() gives nothing, the error goes back unchanged.
    if (auto worded = transfer_failure(name, stream.error())) co_return std::unexpected(std::move(*worded));
    co_return std::unexpected(std::move(stream).error());
  }
  // Failures can still come while the body is read, so the stream is wrapped under the same name.
  co_return with_transfer_wording(std::move(*stream), name);
}

}  // namespace ai::provider
