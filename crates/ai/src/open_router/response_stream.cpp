/*
 * Reads an Open Router reply line by line into items, each chunk giving the text of its last
 * choice.
 */
#include "ai/open_router/response_stream.h"

#include <utility>

#include "chat_completions/last_choice.h"

namespace ai::open_router {

provider::Mapped api_response_from_response_stream(reply::ResponseStream chunk) {
  provider::Mapped mapped = chat_completions::detail::last_choice_text(chunk.choices);
  // The error joins the text of the same chunk and does not replace it.
  if (chunk.error) mapped.ending = xstd::Error(chunk.error->message.to_string());
  return mapped;
}

provider::ResponseStream response_stream(http_client::AsyncBody body) {
  return provider::response_stream_from_lines(
      std::move(body), &provider::response_stream_from_text<reply::ResponseStream>, &api_response_from_response_stream);
}

}  // namespace ai::open_router
