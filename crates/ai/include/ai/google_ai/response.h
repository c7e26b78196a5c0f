#pragma once

// Google AI's reply stream: each "data: " line is one Response, a piece of the
// answer of every candidate, and becomes exactly one reply item.
//
//   return google_ai::response_stream(std::move(reply.body));
//
// Reading skips members the records do not list and is strict about the
// rest: a missing required member (a rating's "category"), a wrong type or a
// negative count makes the line unreadable, which becomes one error item.
// Harm categories and probabilities outside the known names read as
// Unspecified (safety.h); parts of unknown shapes as UnknownPart (content.h).
//
// The item: no message id ever; no content when no candidate has one;
// otherwise the first candidate's content (api_content_from_content, which
// drops the model's thoughts) with each later one appended by add_content_,
// in candidate order. The reply ends, after that item, when the service says
// why it gives no more:
//   an "error" object          its message (else its status, else its code)
//   a blocked prompt           "The prompt was blocked: " and the block reason
//   a candidate's finish       "The reply was cut short: MAX_TOKENS"
//   reason "MAX_TOKENS"
//   a candidate's finish       "The reply was stopped: " and the finish reason,
//   reason other than "STOP"   with the finish message in brackets when there
//   or unset                   is one
// Ratings, citations, the other finish reasons and usage are read and
// dropped.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ai/google_ai/content.h"
#include "ai/google_ai/safety.h"
#include "ai/provider/line_stream.h"
#include "ai/provider/response_stream.h"
#include "http_client/async_body.h"
#include "xstd/json/schema.h"

namespace ai::google_ai {

struct SafetyRating {
  HarmCategory category = HarmCategory::Unspecified;
  HarmProbability probability = HarmProbability::Unspecified;
};

struct CitationSource {
  std::optional<std::uint64_t> start_index;
  std::optional<std::uint64_t> end_index;
  std::optional<std::string> uri;
  std::optional<std::string> license;
};

struct CitationMetadata {
  std::vector<CitationSource> citation_sources;
};

struct Candidate {
  std::optional<std::uint64_t> index;
  std::optional<Content> content;
  std::optional<std::string> finish_reason;
  std::optional<std::string> finish_message;
  std::optional<std::vector<SafetyRating>> safety_ratings;
  std::optional<CitationMetadata> citation_metadata;
};

struct PromptFeedback {
  std::optional<std::string> block_reason;
  std::optional<std::string> block_reason_message;
  std::vector<SafetyRating> safety_ratings;
};

struct UsageMetadata {
  std::optional<std::uint64_t> prompt_token_count;
  std::optional<std::uint64_t> cached_content_token_count;
  std::optional<std::uint64_t> candidates_token_count;
  std::optional<std::uint64_t> tool_use_prompt_token_count;
  std::optional<std::uint64_t> thoughts_token_count;
  std::optional<std::uint64_t> total_token_count;
};

// A failure the service reports between events:
// {"error": {"code": 503, "message": "The model is overloaded.", "status": "UNAVAILABLE"}}.
struct StreamError {
  std::optional<std::int64_t> code;
  std::optional<std::string> message;
  std::optional<std::string> status;
};

// One event of the reply stream.
struct Response {
  std::optional<std::vector<Candidate>> candidates;
  std::optional<PromptFeedback> prompt_feedback;
  std::optional<UsageMetadata> usage_metadata;
  std::optional<StreamError> error;
};

// What one event gives the reply: an item (maybe empty) and its end, if it
// ends the reply; an error alone.
provider::Mapped api_response_from_response(Response response);

// The line decoder of a generate-content reply body: response_from_text for
// its "data: " lines and, beside them, an error document the service writes
// as plain JSON, between events or as the whole body of a 200 reply: an
// object or an array of objects, on one line or pretty-printed over many,
//   [{
//     "error": {"code": 400, "message": "API key not valid.", "status": "INVALID_ARGUMENT"}
//   }]
// which reads as the Response holding its first error, so that the reply
// ends with the service's message. A document starts at a line that opens
// with "{" or "[" and is read each time a line opens with "}" or "]"; a data
// line, or a document past kDocumentLimit, drops it unread. Documents
// without an error and every other line are skipped.
class ReplyDecoder {
 public:
  static constexpr std::size_t kDocumentLimit = 16 * 1024;

  provider::Decoded<Response> operator()(provider::Line line);

 private:
  std::optional<Response> read_document_line(std::string_view line);

  std::string document_;
};

// The items of a streaming generate-content reply body, line by line.
provider::ResponseStream response_stream(http_client::AsyncBody body);

// ---- JSON forms ---------------------------------------------------------------

constexpr auto json_schema(std::type_identity<SafetyRating>) {
  using xstd::json::member;
  return xstd::json::record(member("category", &SafetyRating::category),
                            member("probability", &SafetyRating::probability));
}

constexpr auto json_schema(std::type_identity<CitationSource>) {
  using xstd::json::member;
  return xstd::json::record(member("startIndex", &CitationSource::start_index),
                            member("endIndex", &CitationSource::end_index), member("uri", &CitationSource::uri),
                            member("license", &CitationSource::license));
}

constexpr auto json_schema(std::type_identity<CitationMetadata>) {
  return xstd::json::record(xstd::json::member("citationSources", &CitationMetadata::citation_sources));
}

constexpr auto json_schema(std::type_identity<Candidate>) {
  using xstd::json::member;
  return xstd::json::record(member("index", &Candidate::index), member("content", &Candidate::content),
                            member("finishReason", &Candidate::finish_reason),
                            member("finishMessage", &Candidate::finish_message),
                            member("safetyRatings", &Candidate::safety_ratings),
                            member("citationMetadata", &Candidate::citation_metadata));
}

constexpr auto json_schema(std::type_identity<PromptFeedback>) {
  using xstd::json::member;
  return xstd::json::record(member("blockReason", &PromptFeedback::block_reason),
                            member("blockReasonMessage", &PromptFeedback::block_reason_message),
                            member("safetyRatings", &PromptFeedback::safety_ratings).or_default());
}

constexpr auto json_schema(std::type_identity<UsageMetadata>) {
  using xstd::json::member;
  return xstd::json::record(member("promptTokenCount", &UsageMetadata::prompt_token_count),
                            member("cachedContentTokenCount", &UsageMetadata::cached_content_token_count),
                            member("candidatesTokenCount", &UsageMetadata::candidates_token_count),
                            member("toolUsePromptTokenCount", &UsageMetadata::tool_use_prompt_token_count),
                            member("thoughtsTokenCount", &UsageMetadata::thoughts_token_count),
                            member("totalTokenCount", &UsageMetadata::total_token_count));
}

constexpr auto json_schema(std::type_identity<StreamError>) {
  using xstd::json::member;
  return xstd::json::record(member("code", &StreamError::code), member("message", &StreamError::message),
                            member("status", &StreamError::status));
}

constexpr auto json_schema(std::type_identity<Response>) {
  using xstd::json::member;
  return xstd::json::record(member("candidates", &Response::candidates),
                            member("promptFeedback", &Response::prompt_feedback),
                            member("usageMetadata", &Response::usage_metadata), member("error", &Response::error));
}

}  // namespace ai::google_ai
