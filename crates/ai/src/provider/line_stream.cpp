/*
 * Turns the lines of a streamed reply into event payloads, and failures into the errors the user
 * sees. The policy table at the end hands event_data, invalid_event and unreadable_event out as
 * plain function pointers. The two error hooks write the details to the log and return short
 * texts, while the three public builders share one wording helper.
 */
#include "ai/provider/line_stream.h"

#include <string>

#include <fmt/core.h>

#include "provider/debug_error.h"
#include "xlog/xlog.h"
#include "xstd/shared_string.h"
#include "xstd/truncate.h"

namespace ai::provider {
namespace {

constexpr std::string_view kLineStreamLogTarget = "ai::provider::xresponse::response_stream";
constexpr std::string_view kDataPrefix = "data: ";
// How far down a failure's causes the error item looks.
constexpr std::size_t kCauseDepth = 11;

// "lead: reason (detail)", leaving out what the service did not give.
xstd::Error reasoned(std::string_view lead, std::string_view reason, std::string_view detail) {
  std::string text(lead);
  // With lead "L", reason "R" and detail "D" the text is "L: R (D)". Without a reason the detail
  // takes its place after the colon, "L: D", and with neither it is just "L".
  if (!reason.empty()) text += fmt::format(": {}", reason);
  if (!detail.empty()) text += reason.empty() ? fmt::format(": {}", detail) : fmt::format(" ({})", detail);
  return xstd::Error(std::move(text));
}

}  // namespace

xstd::Error cut_short(std::string_view reason) { return reasoned("The reply was cut short", reason, {}); }

xstd::Error stopped(std::string_view reason, std::string_view detail) {
  return reasoned("The reply was stopped", reason, detail);
}

xstd::Error prompt_blocked(std::string_view reason, std::string_view detail) {
  return reasoned("The prompt was blocked", reason, detail);
}

namespace detail {

namespace {

std::optional<std::string_view> event_data(std::string_view line) {
  if (!line.starts_with(kDataPrefix)) return std::nullopt;
  // The payload is a view into the line, so it is valid only as long as the line is.
  const std::string_view data = line.substr(kDataPrefix.size());
  XLOG_TRACE_T(kLineStreamLogTarget, "{}", xstd::log_preview(data));
  // The end marker gives the same empty result as a line without the prefix, so a caller can't
  // tell the two apart.
  if (data == "[DONE]") return std::nullopt;
  return data;
}

xstd::Error invalid_event(const xstd::Error& failure, std::string_view data) {
  XLOG_ERROR_T(kLineStreamLogTarget, "Invalid response format, error={}, string={}", debug_error(failure),
               xstd::log_preview(data));
  // The parse failure goes to the log alone; the returned error carries only the fixed text.
  return xstd::Error(std::string(kInvalidResponseFormat));
}

xstd::Error unreadable_event(const xstd::Error& failure) {
  XLOG_ERROR_T(kLineStreamLogTarget, "Error from server, error={}", debug_error(failure));
  const std::string* cause = innermost_cause(failure, kCauseDepth);
  // The failure stays under the text, for the exchange to word a broken connection.
  return xstd::Error(failure).context(cause != nullptr ? "Unexpected error: " + *cause : std::string("Unexpected error"));
}

}  // namespace

constinit const EventPolicy kDataEvents{&event_data, &invalid_event, &unreadable_event};

}  // namespace detail
}  // namespace ai::provider
