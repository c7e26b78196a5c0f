/*
 * Turns the HTTP response of a failed request into a ResponseError and logs it. When the body is
 * too large or does not decode, the error is worded from the HTTP status instead, so the caller
 * gets a ResponseError either way.
 */
#include "ai/google_ai/response_error.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "ai/provider/response_error.h"
#include "http_client/status.h"
#include "xstd/json/codec.h"
#include "xlog/xlog.h"
#include "xstd/shared_string.h"

namespace ai::google_ai {
namespace {

// The service writes its error as an object or, in some replies, as an array
// holding that object: [{"error": {…}}].
xstd::Result<ResponseError> decoded_error(std::string_view text) {
  auto object = xstd::json::from_str<ResponseError>(text);
  if (object) return object;
  auto array = xstd::json::from_str<std::vector<ResponseError>>(text);
  // When neither form fits, or the array is empty, the failure from reading the object is the one
  // reported. Of a longer array only the first error is used.
  if (!array || array->empty()) return object;
  return std::move(array->front());
}

}  // namespace

zuda::future::Future<ResponseError> response_error_from_http_response(http_client::Response response) {
  const std::uint16_t status = response.status;
  auto reading = provider::detail::read_error_body(std::move(response.body));
  const provider::detail::ErrorBody body = co_await std::move(reading);
  // An oversized body is not decoded at all; the failure put here only selects the fallback
  // message below.
  auto decoded = body.too_large ? xstd::fail(provider::kErrorBodyLimit.exceeded())
                                : decoded_error(body.text);
  ResponseError error =
      decoded ? std::move(*decoded)
              : ResponseError::from_message("response error, status=" + provider::detail::status_message(status, body));
  // The body's preview is logged beside the error, so a body that did not decode can still be
  // looked into.
  XLOG_ERROR_T("ai::provider::google_ai::response_error", "response_error={:?}, body={}", error,
               provider::detail::body_preview(body.text));
  co_return error;
}

}  // namespace ai::google_ai

fmt::format_context::iterator fmt::formatter<ai::google_ai::ResponseError>::format(
    const ai::google_ai::ResponseError& error, fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "ResponseError {{ error: Error {{ message: {} }} }}",
                        xstd::debug_quoted(error.error.message));
}
