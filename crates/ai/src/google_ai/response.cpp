#include "ai/google_ai/response.h"

#include <utility>

#include "ai/google_ai/response_stream.h"

namespace ai::google_ai {

provider::Mapped api_response_from_response(Response response) {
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
  return provider::StreamItem(std::move(item));
}

provider::ResponseStream response_stream(http_client::AsyncBody body) {
  return provider::response_stream_from_lines(std::move(body), &response_from_text<Response>,
                                              &api_response_from_response);
}

}  // namespace ai::google_ai
