#pragma once

// xAI's chat request: the chat-completions request over its catalogue model,
// whose JSON form is the model's wire name ("Grok4" is sent as "grok-4").
//
//   auto request = XTRY(x_ai::request_from_api_request(std::move(neutral)));
//
// Everything but the model is the chat-completions conversion's.

#include "ai/api/request.h"
#include "ai/chat_completions/request.h"
#include "ai/x_ai/models.h"
#include "xstd/error.h"

namespace ai::x_ai {

using Request = chat_completions::GenericRequest<LanguageModel>;

// Fails with "model id should be valid" when the model id is not one of the
// catalogue's ids (exactly, case-sensitively: "grok-4" is no id).
xstd::Result<Request> request_from_api_request(api::Request request);

}  // namespace ai::x_ai
