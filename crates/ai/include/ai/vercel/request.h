#pragma once

// Vercel's chat request: the chat-completions request over its catalogue
// model ("VZeroOnePointFiveMedium" is sent as "v0-1.5-md"), without a
// reasoning effort.
//
//   auto request = XTRY(vercel::request_from_api_request(std::move(neutral)));
//
// Everything else is the chat-completions conversion's: text and image parts,
// the system prompt sent first.

#include "ai/api/request.h"
#include "ai/chat_completions/request.h"
#include "ai/vercel/models.h"
#include "xstd/error.h"

namespace ai::vercel {

using Request = chat_completions::GenericRequest<LanguageModel>;

// Fails with "Matching variant not found" when the model id is not one of the
// catalogue's ids, before anything else is converted.
xstd::Result<Request> request_from_api_request(api::Request request);

}  // namespace ai::vercel
