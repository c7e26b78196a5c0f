/*
 * Builds a chat completions request for the model that the id names. The id is looked up before
 * the request is moved from, and a failed lookup yields a fixed message in place of its own error.
 */
#include "ai/x_ai/request.h"

#include <utility>

#include "ai/api/catalogue.h"

namespace ai::x_ai {

xstd::Result<Request> request_from_api_request(api::Request request) {
  const auto model = api::model_from_id<LanguageModel>(request.model_id.view());
  if (!model) return xstd::fail("model id should be valid");
  return chat_completions::with_model(chat_completions::request_from_api_request(std::move(request)), *model);
}

}  // namespace ai::x_ai
