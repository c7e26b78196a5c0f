#pragma once

// Reading a provider's whole reply: a binary body kept unread, or one JSON
// record.
//
//   auto bytes = co_await bytes_response_from_http_response(std::move(reply));
//   auto image = co_await response_from_http_response<ImagesResponse, ResponseError>(std::move(reply));
//
// A status from 200 to 299 is success. Any other status is the error road:
// the error form reads the body (response_error.h) and the call fails with
// the form's message as the whole error text.

#include <concepts>
#include <string>
#include <string_view>
#include <utility>

#include "ai/api/response.h"
#include "ai/provider/response_error.h"
#include "http_client/async_body.h"
#include "http_client/response.h"
#include "xstd/co_try.h"
#include "xstd/error.h"
#include "xstd/json/codec.h"
#include "zuda/future/future.h"

namespace ai::provider {

// On success the reply's body, unread (its status and header fields are
// dropped); else the common error form's message.
zuda::future::Future<xstd::Result<api::BytesResponse>> bytes_response_from_http_response(
    http_client::Response response);

// The longest record reply read: ten large images in Base64 fit many times
// over.
inline constexpr http_client::BodyLimit kRecordBodyLimit{128 << 20, "the reply"};

namespace detail {

// The whole body as UTF-8 text, logged at debug level; the failure when it
// cannot be read, is longer than kRecordBodyLimit or is not UTF-8.
zuda::future::Future<xstd::Result<std::string>> read_record_body(http_client::AsyncBody body);
// Logs a body that is not the record expected.
void log_record_mismatch(std::string_view body);

}  // namespace detail

// On success the body read whole as one JSON value of Record (white space
// may surround it), or the reader's failure; else ErrorForm's message.
template <typename Record, ResponseErrorLike ErrorForm>
  requires xstd::json::Readable<Record> && std::default_initializable<Record>
zuda::future::Future<xstd::Result<Record>> response_from_http_response(http_client::Response response) {
  if (!is_success_status(response.status)) {
    auto reading = response_error_from_http_response<ErrorForm>(std::move(response));
    const ErrorForm error = co_await std::move(reading);
    co_return xstd::fail(std::string(error.message()));
  }
  auto reading = detail::read_record_body(std::move(response.body));
  auto text = co_await std::move(reading);
  XCO_TRY(text);
  auto record = xstd::json::from_str<Record>(*text);
  if (!record) detail::log_record_mismatch(*text);
  co_return record;
}

}  // namespace ai::provider
