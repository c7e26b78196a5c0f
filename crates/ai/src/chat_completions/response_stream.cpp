/*
 * Turns a chat-completions reply body into the provider's response stream. An error chunk ends the
 * reply with its message; a Chunk gives text and ending through last_choice_text.
 */
#include "ai/chat_completions/response_stream.h"

#include <utility>

#include "chat_completions/last_choice.h"

namespace ai::chat_completions {

provider::Mapped api_response_from_response_stream(ResponseStream chunk) {
  if (auto* error = std::get_if<ErrorChunk>(&chunk)) return provider::ending(xstd::Error(error->error.message.to_string()));
  // With ErrorChunk ruled out the variant must hold a Chunk; std::get throws otherwise.
  return detail::last_choice_text(std::get<Chunk>(chunk).choices);
}

provider::ResponseStream response_stream(http_client::AsyncBody body) {
  return provider::response_stream_from_lines(std::move(body), &provider::response_stream_from_text<ResponseStream>,
                                              &api_response_from_response_stream);
}

}  // namespace ai::chat_completions
