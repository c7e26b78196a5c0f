/*
 * Builds a chat completions request for the model that the API request's id names, passing on the
 * error when the id is not found.
 */
#include "ai/vercel/request.h"

#include <utility>

#include "ai/api/catalogue.h"

namespace ai::vercel {

xstd::Result<Request> request_from_api_request(api::Request request) {
  const auto model = XTRY(api::model_from_id<LanguageModel>(request.model_id.view()));
  // Must come before the conversion, which would otherwise see the caller's effort.
  request.reasoning_effort.reset();
  return chat_completions::with_model(chat_completions::request_from_api_request(std::move(request)), model);
}

}  // namespace ai::vercel
