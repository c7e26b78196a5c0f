/*
 * Turns HTTP replies into byte responses or errors, and reads and logs the bodies that are to be
 * parsed as records. A successful byte reply keeps its body unread, while another status has its
 * body read for the error message.
 */
#include "ai/provider/http_response.h"

#include "xlog/xlog.h"
#include "xstd/co_try.h"
#include "xstd/truncate.h"
#include "xstd/utf8.h"

namespace ai::provider {
namespace {
constexpr std::string_view kHttpResponseLogTarget = "ai::provider::xresponse::response";
}  // namespace

zuda::future::Future<xstd::Result<api::BytesResponse>> bytes_response_from_http_response(
    http_client::Response response) {
  if (is_success_status(response.status)) co_return api::BytesResponse(std::move(response.body));
  auto reading = response_error_from_http_response<ResponseError>(std::move(response));
  const ResponseError error = co_await std::move(reading);
  co_return xstd::fail(std::string(error.message()));
}

namespace detail {

zuda::future::Future<xstd::Result<std::string>> read_record_body(http_client::AsyncBody body) {
  auto reading = http_client::read_to_end(std::move(body), kRecordBodyLimit);
  auto bytes = co_await std::move(reading);
  XCO_TRY(bytes);
  // Checked before the body is logged or returned, so callers get valid UTF-8 no longer than
  // kRecordBodyLimit; a failure in either step ends the coroutine with that error.
  XCO_TRY(xstd::utf8::validate(*bytes));
  XLOG_DEBUG_T(kHttpResponseLogTarget, "http_response body={}", xstd::truncate_text(*bytes, xstd::kLogPreviewLimit));
  co_return std::move(*bytes);
}

void log_record_mismatch(std::string_view body) {
  XLOG_ERROR_T(kHttpResponseLogTarget, "response format error={}", xstd::truncate_text(body, xstd::kLogPreviewLimit));
}

}  // namespace detail
}  // namespace ai::provider
