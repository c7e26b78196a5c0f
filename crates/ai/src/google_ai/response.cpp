#include "ai/google_ai/response.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "ai/google_ai/response_stream.h"

namespace ai::google_ai {

namespace {

// Whether a candidate that finished for `reason` was stopped before its
// answer was done, for a reason the user should read.
bool stops_the_reply(std::string_view reason) { return reason != "STOP" && reason != "FINISH_REASON_UNSPECIFIED"; }

// Why the service gives no more after this event, if it says so.
std::optional<xstd::Error> ending_of(const Response& response) {
  if (const auto& error = response.error) {
    if (error->message) return xstd::Error(*error->message);
    if (error->status) return xstd::Error(*error->status);
    if (error->code) return xstd::Error(fmt::format("Error {}", *error->code));
    return xstd::Error(std::string(kUnexpectedErrorFromServer));
  }
  if (const auto& feedback = response.prompt_feedback; feedback && feedback->block_reason) {
    return provider::prompt_blocked(*feedback->block_reason, feedback->block_reason_message.value_or(""));
  }
  if (!response.candidates) return std::nullopt;
  for (const Candidate& candidate : *response.candidates) {
    if (!candidate.finish_reason || !stops_the_reply(*candidate.finish_reason)) continue;
    if (*candidate.finish_reason == "MAX_TOKENS") return provider::cut_short(*candidate.finish_reason);
    return provider::stopped(*candidate.finish_reason, candidate.finish_message.value_or(""));
  }
  return std::nullopt;
}

}  // namespace

provider::Mapped api_response_from_response(Response response) {
  auto ending = ending_of(response);
  // A failure or a blocked prompt comes without candidates.
  if (ending && !response.candidates) return provider::ending(std::move(*ending));
  api::Response item;
  if (response.candidates) {
    for (auto& candidate : *response.candidates) {
      if (!candidate.content) continue;
      api::Content content = api_content_from_content(std::move(*candidate.content));
      if (item.content) {
        item.content->add_content_(std::move(content));
      } else {
        item.content = std::move(content);
      }
    }
  }
  return provider::Mapped{.item = std::move(item), .ending = std::move(ending)};
}

provider::ResponseStream response_stream(http_client::AsyncBody body) {
  return provider::response_stream_from_lines(std::move(body), ReplyDecoder(), &api_response_from_response);
}

}  // namespace ai::google_ai
