/*
 * Collects the body of an error reply within a fixed limit and words it for messages and logs.
 * read_error_body produces an ErrorBody, whose too_large flag status_message turns into a note
 * after the status line. log_response_error writes only a preview of the body, and the formatters
 * at the end give the debug forms of the two error types.
 */
#include "ai/provider/response_error.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "xlog/xlog.h"
#include "xstd/truncate.h"
#include "xstd/utf8.h"

namespace ai::provider::detail {
namespace {

// Characters of a body an error line shows.
constexpr std::size_t kPreviewLimit = 1024;

}  // namespace

zuda::future::Future<ErrorBody> read_error_body(http_client::AsyncBody body) {
  ErrorBody read;
  std::array<char, 4096> buffer;
  // One byte past the limit tells a body that goes on from one that ends there.
  while (read.text.size() <= kErrorBodyLimit.bytes) {
    // Never asks for more than one byte past the limit: with 10 bytes left below it, 11 are
    // wanted. The text so ends at limit + 1 bytes at most, and wanted is never 0 inside the loop.
    const std::size_t wanted = std::min(buffer.size(), kErrorBodyLimit.bytes + 1 - read.text.size());
    auto count = co_await body.read(std::span(buffer).first(wanted));
    // A failure ends the body where it broke off; the error itself is dropped.
    if (!count || *count == 0) break;
    read.text.append(buffer.data(), *count);
  }
  if (read.text.size() > kErrorBodyLimit.bytes) {
    read.too_large = true;
    // The cut can fall inside a UTF-8 character, so the text goes through a lossy conversion to
    // stay valid.
    read.text = xstd::utf8::lossy(std::string_view(read.text).substr(0, kErrorBodyLimit.bytes));
  } else if (!xstd::utf8::is_valid(read.text)) {
    // A body within the limit that is not valid UTF-8 is dropped whole, and too_large stays false.
    // The same happens to one that broke off in the middle of a character.
    read.text.clear();
  }
  co_return read;
}

std::string status_message(std::uint16_t status, const ErrorBody& body) {
  std::string message = http_client::status::status_line(status);
  if (body.too_large) message += " (" + kErrorBodyLimit.exceeded() + ")";
  return message;
}

std::string body_preview(std::string_view body) { return xstd::truncate_text(body, kPreviewLimit); }

void log_response_error(std::string_view debug_form, std::string_view body) {
  XLOG_ERROR_T("ai::provider::xresponse::response_error::response_error_from_http_response",
               "response_error={}, body={}", debug_form, body_preview(body));
}

}  // namespace ai::provider::detail

fmt::format_context::iterator fmt::formatter<ai::provider::ResponseError>::format(
    const ai::provider::ResponseError& error, fmt::format_context& ctx) const {
  // Doubled braces print as single ones, and {:?} quotes and escapes the message.
  return fmt::format_to(ctx.out(), "ResponseError {{ error: Error {{ message: {:?} }} }}", error.error.message);
}

fmt::format_context::iterator fmt::formatter<ai::provider::ResponseStringError>::format(
    const ai::provider::ResponseStringError& error, fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "ResponseStringError {{ error: {:?} }}", error.error.message);
}
