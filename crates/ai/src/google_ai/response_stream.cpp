#include "ai/google_ai/response_stream.h"

#include <string>

#include "provider/debug_error.h"
#include "xlog/xlog.h"
#include "xstd/shared_string.h"
#include "xstd/truncate.h"

namespace ai::google_ai::detail {
namespace {

constexpr std::string_view kTarget = "ai::provider::google_ai::language_model::response::response_stream";
constexpr std::string_view kDataPrefix = "data: ";

}  // namespace

std::optional<std::string_view> event_data(std::string_view line) {
  XLOG_TRACE_T(kTarget, "text={}", xstd::log_preview(line));
  if (!line.starts_with(kDataPrefix)) return std::nullopt;
  return line.substr(kDataPrefix.size());
}

xstd::Error invalid_event(const xstd::Error& failure, std::string_view data) {
  XLOG_ERROR_T(kTarget, "Invalid response format, error={}, text={}", provider::debug_error(failure),
               xstd::log_preview(data));
  return xstd::Error(std::string(provider::kInvalidResponseFormat));
}

xstd::Error unreadable_event(const xstd::Error& failure) {
  XLOG_ERROR_T(kTarget, "Error from server, error={}", provider::debug_error(failure));
  return xstd::Error(std::string(kUnexpectedErrorFromServer));
}

}  // namespace ai::google_ai::detail
