#pragma once

// Provider error replies: the body of a reply whose status lies outside
// 200-299, turned into one message text that becomes the whole text of the
// failed request's error.
//
// Two of the forms providers use live here (Google's has its own module):
//
//   ResponseError        {"error": {"message": "Incorrect API key provided", "type": …}}
//   ResponseStringError  {"error": "Model not found", "code": 404}
//                        or, from the same providers when they answer in the
//                        first form, {"error": {"message": "Model not found"}}
//
// The dispatch picks the form per provider. Keys a form does not list are
// ignored; anything else that does not fit (an empty body, HTML, a text under
// "error" for the first form, text after the object) gives the status line
// instead: "429 Too Many Requests", "599 <unknown status code>".
//
//   auto error = co_await response_error_from_http_response<ResponseError>(std::move(reply));
//   co_return xstd::fail(std::string(error.message()));
//
// Reading an error never fails: a body that breaks off is used as far as it
// arrived. A body is read up to kErrorBodyLimit; one that goes on past it is
// not read further, and its message is the status line with the limit's
// ("502 Bad Gateway (the error reply is larger than 16 KiB)"). Every error
// reply is logged once at error level with the start of its body, which is
// why the message itself needs no more context.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/core.h>

#include "ai/api/debug_form.h"
#include "ai/provider/error_message.h"
#include "http_client/async_body.h"
#include "http_client/response.h"
#include "http_client/status.h"
#include "xstd/json/schema.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"
#include "zuda/future/future.h"

namespace ai::provider {

// An error form: read from the body as JSON, made from a message when the
// body is no such record, and written in debug form for the log.
template <typename T>
concept ResponseErrorLike = xstd::json::Readable<T> && std::default_initializable<T> &&
                            fmt::is_formattable<T>::value && requires(const T& error, xstd::SharedString text) {
                              { error.message() } -> std::same_as<std::string_view>;
                              { T::from_message(std::move(text)) } -> std::same_as<T>;
                            };

// {"error": {"message": "…"}}
struct ResponseError {
  struct Error {
    xstd::SharedString message;
  };
  Error error;

  static ResponseError from_message(xstd::SharedString message) { return ResponseError{Error{std::move(message)}}; }
  std::string_view message() const { return error.message.view(); }
};

// {"error": "…"}, or {"error": {"message": "…"}}
struct ResponseStringError {
  ErrorMessage error;

  static ResponseStringError from_message(xstd::SharedString message) {
    return ResponseStringError{{std::move(message)}};
  }
  std::string_view message() const { return error.message.view(); }
};

constexpr auto json_schema(std::type_identity<ResponseError::Error>) {
  return xstd::json::record(xstd::json::member("message", &ResponseError::Error::message));
}
constexpr auto json_schema(std::type_identity<ResponseError>) {
  return xstd::json::record(xstd::json::member("error", &ResponseError::error));
}
constexpr auto json_schema(std::type_identity<ResponseStringError>) {
  return xstd::json::record(xstd::json::member("error", &ResponseStringError::error));
}

inline bool is_success_status(std::uint16_t status) { return status >= 200 && status <= 299; }

// How much of an error reply is read: far more than any message a provider
// gives, far less than a server that never stops sending could fill.
inline constexpr http_client::BodyLimit kErrorBodyLimit{16 * 1024, "the error reply"};

namespace detail {

struct ErrorBody {
  // The bytes as far as they could be read, a failure ending them early; the
  // empty text when they are not UTF-8.
  std::string text;
  // The body went on past kErrorBodyLimit: `text` holds its start, for the
  // log, and no record is read from it.
  bool too_large = false;
};

zuda::future::Future<ErrorBody> read_error_body(http_client::AsyncBody body);

// The message of a body that holds no error record: the status line, with
// the limit's message when the body was too large.
std::string status_message(std::uint16_t status, const ErrorBody& body);

// The start of a body, as error lines show it.
std::string body_preview(std::string_view body);

// The error-level line every error reply leaves.
void log_response_error(std::string_view debug_form, std::string_view body);

}  // namespace detail

// The error record of a failed reply, read from its body or made from its
// status line. Consumes the reply; never fails.
template <ResponseErrorLike Form>
zuda::future::Future<Form> response_error_from_http_response(http_client::Response response) {
  const std::uint16_t status = response.status;
  auto reading = detail::read_error_body(std::move(response.body));
  const detail::ErrorBody body = co_await std::move(reading);
  auto decoded = body.too_large ? xstd::fail(kErrorBodyLimit.exceeded()) : xstd::json::from_str<Form>(body.text);
  Form error =
      decoded ? std::move(*decoded) : Form::from_message(xstd::SharedString(detail::status_message(status, body)));
  detail::log_response_error(fmt::format("{:?}", error), body.text);
  co_return error;
}

}  // namespace ai::provider

template <>
struct fmt::formatter<ai::provider::ResponseError> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::provider::ResponseError& error, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<ai::provider::ResponseStringError> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::provider::ResponseStringError& error, fmt::format_context& ctx) const;
};
