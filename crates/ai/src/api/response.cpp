/*
 * Turns a response body held as plain bytes into the neutral reply types, either as content with a
 * single file part or as one audio, and prints a neutral response for debugging.
 */
#include "ai/api/response.h"

namespace ai::api {

// Callable on an rvalue only: body_ is moved out, here and in into_audio_response, so one
// BytesResponse serves one conversion.
Response BytesResponse::into_response() && {
  Content::Parts parts;
  parts.emplace_back(BytesFile(std::move(body_)));
  return Response{.provider_message_id = std::nullopt, .content = content_from_parts(std::move(parts))};
}

AudioResponse BytesResponse::into_audio_response() && {
  AudioResponse response;
  response.audios.emplace_back(std::move(body_));
  return response;
}

}  // namespace ai::api

fmt::format_context::iterator fmt::formatter<ai::api::Response>::format(const ai::api::Response& response,
                                                                        fmt::format_context& ctx) const {
  auto out = fmt::format_to(ctx.out(), "Response {{ provider_message_id: ");
  out = response.provider_message_id ? fmt::format_to(out, "Some({:?})", *response.provider_message_id)
                                     : fmt::format_to(out, "None");
  out = fmt::format_to(out, ", content: ");
  out = response.content ? fmt::format_to(out, "Some({:?})", *response.content) : fmt::format_to(out, "None");
  return fmt::format_to(out, " }}");
}
