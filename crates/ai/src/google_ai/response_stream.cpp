/*
 * Decodes the lines of a streamed Google AI reply and also catches an error sent as a plain JSON
 * document spread over lines. ReplyDecoder hands data lines and failed reads to response_from_text
 * and gathers other lines in document_ until they parse. Because that text lives on between calls,
 * a decoder belongs to one reply and must get its lines in order.
 */
#include "ai/google_ai/response_stream.h"

#include <string>
#include <utility>
#include <vector>

#include "ai/google_ai/response.h"
#include "provider/debug_error.h"
#include "xlog/xlog.h"
#include "xstd/shared_string.h"
#include "xstd/truncate.h"
#include "xstd/white_space.h"

namespace ai::google_ai {
namespace detail {
namespace {

constexpr std::string_view kGoogleAiResponseStreamLogTarget =
    "ai::provider::google_ai::language_model::response::response_stream";
constexpr std::string_view kDataPrefix = "data: ";

// The line "data: {}" gives "{}"; a line without the prefix answers none.
std::optional<std::string_view> event_data(std::string_view line) {
  XLOG_TRACE_T(kGoogleAiResponseStreamLogTarget, "text={}", xstd::log_preview(line));
  if (!line.starts_with(kDataPrefix)) return std::nullopt;
  return line.substr(kDataPrefix.size());
}

// The details go to the log only; the returned error carries a fixed text.
xstd::Error invalid_event(const xstd::Error& failure, std::string_view data) {
  XLOG_ERROR_T(kGoogleAiResponseStreamLogTarget, "Invalid response format, error={}, text={}",
               provider::debug_error(failure), xstd::log_preview(data));
  return xstd::Error(std::string(provider::kInvalidResponseFormat));
}

xstd::Error unreadable_event(const xstd::Error& failure) {
  XLOG_ERROR_T(kGoogleAiResponseStreamLogTarget, "Error from server, error={}", provider::debug_error(failure));
  // The failure stays under the text, for the exchange to word a broken connection.
  return xstd::Error(failure).context(std::string(kUnexpectedErrorFromServer));
}

}  // namespace

// constinit has it initialized at compile time, so other static initializers can rely on it.
constinit const provider::EventPolicy kGoogleDataEvents{&event_data, &invalid_event, &unreadable_event};

}  // namespace detail

// Answers only with an error: a complete document without one is dropped and gives none.
std::optional<Response> ReplyDecoder::read_document_line(std::string_view line) {
  const std::string_view trimmed = xstd::trim_white_space(line);
  // A document can start only at a brace or bracket; once begun, it takes in whatever lines
  // follow.
  if (document_.empty() && !trimmed.starts_with('{') && !trimmed.starts_with('[')) return std::nullopt;
  // Tested before appending, so document_ stays bounded; text that reaches the limit is thrown
  // away along with this line.
  if (document_.size() + line.size() >= kDocumentLimit) {
    document_.clear();
    return std::nullopt;
  }
  document_.append(line).push_back('\n');
  // Only a line that closes an object or an array can end the document.
  if (!trimmed.ends_with('}') && !trimmed.ends_with(']')) return std::nullopt;
  // Each closing line triggers a try at the whole text. For the lines "{", "\"error\": {", "}" and
  // "}", the third fails to parse and the fourth succeeds.
  std::vector<Response> responses;
  if (auto one = xstd::json::from_str<Response>(document_)) {
    responses.push_back(std::move(*one));
  } else if (auto many = xstd::json::from_str<std::vector<Response>>(document_)) {
    responses = std::move(*many);
  } else {
    // The text is kept, since the document may still be growing.
    return std::nullopt;
  }
  document_.clear();
  for (Response& response : responses) {
    if (!response.error) continue;
    // Only the error is carried over; without candidates, api_response_from_response turns it into
    // a bare ending.
    Response error;
    error.error = std::move(response.error);
    return error;
  }
  return std::nullopt;
}

provider::Decoded<Response> ReplyDecoder::operator()(provider::Line line) {
  // A data line or a failed read breaks off a document being gathered, so its remains cannot mix
  // with later lines.
  if (!line || line->starts_with(detail::kDataPrefix)) {
    document_.clear();
    return response_from_text<Response>(std::move(line));
  }
  XLOG_TRACE_T(detail::kGoogleAiResponseStreamLogTarget, "text={}", xstd::log_preview(*line));
  auto error = read_document_line(*line);
  if (!error) return std::nullopt;
  return provider::Decoded<Response>(std::in_place, std::move(*error));
}

}  // namespace ai::google_ai
