#pragma once

// Google AI's error replies: {"error": {"code": 400, "message": "…", "status": "…"}},
// or an array holding that object, of which only the (first) message counts. A body that is not of that form gives
// "response error, status=" and the status line ("503 Service Unavailable").
//
//   auto error = co_await response_error_from_http_response(std::move(reply));
//   co_return xstd::fail(std::move(error.error.message));
//
// Like the other providers' forms (provider/response_error.h), reading never
// fails, a body that breaks off is used as far as it arrived, and the reply is
// logged once at error level with its whole body.

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/core.h>

#include "ai/api/debug_form.h"
#include "http_client/response.h"
#include "xstd/json/schema.h"
#include "zuda/future/future.h"

namespace ai::google_ai {

struct ResponseError {
  struct Error {
    std::string message;
  };
  Error error;

  static ResponseError from_message(std::string message) { return ResponseError{Error{std::move(message)}}; }
  std::string_view message() const { return error.message; }
};

constexpr auto json_schema(std::type_identity<ResponseError::Error>) {
  return xstd::json::record(xstd::json::member("message", &ResponseError::Error::message));
}
constexpr auto json_schema(std::type_identity<ResponseError>) {
  return xstd::json::record(xstd::json::member("error", &ResponseError::error));
}

// The error record of a failed reply. Consumes the reply; never fails.
zuda::future::Future<ResponseError> response_error_from_http_response(http_client::Response response);

}  // namespace ai::google_ai

template <>
struct fmt::formatter<ai::google_ai::ResponseError> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::google_ai::ResponseError& error, fmt::format_context& ctx) const;
};
