/*
 * Builds a speech request from a neutral audio request, and prints speech requests through their
 * debug text.
 */
#include "ai/open_ai/speech_request.h"

#include <utility>

#include "api/record_debug_form.h"

namespace ai::open_ai {

SpeechRequest speech_request_from_api_request(api::AudioRequest request) {
  // Without a voice in the neutral request "alloy" is sent, so the voice is filled in either way.
  return SpeechRequest{.model = std::move(request.model_id),
                       .input = std::move(request.input),
                       .voice = std::move(request.voice).value_or(xstd::SharedString("alloy"))};
}

}  // namespace ai::open_ai

fmt::format_context::iterator fmt::formatter<ai::open_ai::SpeechRequest>::format(
    const ai::open_ai::SpeechRequest& request, fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "{}", ai::api::record_debug::debug_text(request));
}
