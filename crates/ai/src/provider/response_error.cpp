#include "ai/provider/response_error.h"

#include <array>
#include <cstddef>

#include "xlog/xlog.h"
#include "xstd/utf8.h"

namespace ai::provider::detail {

zuda::future::Future<std::string> read_error_body(http_client::AsyncBody body) {
  std::string bytes;
  std::array<char, 16 * 1024> buffer;
  for (;;) {
    auto count = co_await body.read(buffer);
    // A failure ends the body where it broke off; the error itself is dropped.
    if (!count || *count == 0) break;
    bytes.append(buffer.data(), *count);
  }
  if (!xstd::utf8::is_valid(bytes)) bytes.clear();
  co_return bytes;
}

void log_response_error(std::string_view debug_form, std::string_view body) {
  XLOG_ERROR_T("ai::provider::xresponse::response_error::response_error_from_http_response",
               "response_error={}, body={}", debug_form, body);
}

}  // namespace ai::provider::detail

fmt::format_context::iterator fmt::formatter<ai::provider::ResponseError>::format(
    const ai::provider::ResponseError& error, fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "ResponseError {{ error: Error {{ message: {:?} }} }}", error.error.message);
}

fmt::format_context::iterator fmt::formatter<ai::provider::ResponseStringError>::format(
    const ai::provider::ResponseStringError& error, fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "ResponseStringError {{ error: {:?} }}", error.error.message);
}
