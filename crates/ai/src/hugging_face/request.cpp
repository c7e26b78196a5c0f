/*
 * Converts a neutral request into a chat completions one, after clearing its reasoning effort.
 */
#include "ai/hugging_face/request.h"

#include <utility>

namespace ai::hugging_face {

Request request_from_api_request(api::Request request) {
  request.reasoning_effort.reset();
  return chat_completions::request_from_api_request(std::move(request));
}

}  // namespace ai::hugging_face
