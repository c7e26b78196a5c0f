#pragma once

// The body of an OpenAI speech request: {"model", "input", "voice"}, all
// three always written; "alloy" when the neutral request names no voice.
//
//   std::string body = xstd::json::to_string(open_ai::speech_request_from_api_request(std::move(neutral)));
//
// "{:?}" writes the debug form the request log line uses.

#include <type_traits>

#include <fmt/core.h>

#include "ai/api/debug_form.h"
#include "ai/api/request.h"
#include "xstd/json/schema.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"

namespace ai::open_ai {

struct SpeechRequest {
  xstd::SharedString model;
  xstd::SharedString input;
  xstd::SharedString voice;
};

SpeechRequest speech_request_from_api_request(api::AudioRequest request);

constexpr auto json_schema(std::type_identity<SpeechRequest>) {
  using xstd::json::member;
  return xstd::json::record(member("model", &SpeechRequest::model), member("input", &SpeechRequest::input),
                            member("voice", &SpeechRequest::voice));
}

}  // namespace ai::open_ai

template <>
struct fmt::formatter<ai::open_ai::SpeechRequest> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::open_ai::SpeechRequest& request, fmt::format_context& ctx) const;
};
