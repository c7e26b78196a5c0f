#pragma once

// Hugging Face's chat request: the chat-completions request with the model id
// as text and without a reasoning effort, which its services refuse.
//
//   hugging_face::Request request = hugging_face::request_from_api_request(std::move(neutral));
//
// Everything else is the chat-completions conversion's, the system prompt
// sent first included.

#include "ai/api/request.h"
#include "ai/chat_completions/request.h"

namespace ai::hugging_face {

using Request = chat_completions::TextRequest;

// Never fails.
Request request_from_api_request(api::Request request);

}  // namespace ai::hugging_face
