#pragma once

// The image request OpenAI's and xAI's image models take, and its conversion
// from the provider-neutral image request.
//
//   auto request = XTRY(open_ai::image_request_from_api_request<open_ai::ImageModel>(std::move(neutral)));
//   auto request = XTRY(open_ai::image_request_from_api_request<x_ai::ImageModel>(std::move(neutral)));
//
// Written as {"model", "n", "prompt", "size"} in this order, "size" only when
// set; the model as its wire name. The prompt is the content's text (its Text
// parts joined with a blank line); input images are not part of the record.
//
// "{:?}" writes the debug form the image request log line uses.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include <fmt/core.h>

#include "ai/api/catalogue.h"
#include "ai/api/catalogue_json.h"
#include "ai/api/debug_form.h"
#include "ai/api/request.h"
#include "xstd/error.h"
#include "xstd/json/schema.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"

namespace ai::open_ai {

template <typename ImageModel>
struct Request_ {
  ImageModel model = {};
  std::int64_t n = 1;
  xstd::SharedString prompt;
  std::optional<xstd::SharedString> size = {};
};

// Fails with "model id should be valid" when the model id is not one of
// ImageModel's ids (exactly, case-sensitively).
template <api::Catalogued ImageModel>
xstd::Result<Request_<ImageModel>> image_request_from_api_request(api::ImageRequest request) {
  const auto model = api::model_from_id<ImageModel>(request.model_id.view());
  if (!model) return xstd::fail("model id should be valid");
  return Request_<ImageModel>{
      .model = *model, .n = request.n, .prompt = request.content.text(), .size = std::move(request.size)};
}

template <typename ImageModel>
constexpr auto json_schema(std::type_identity<Request_<ImageModel>>) {
  using xstd::json::member;
  using R = Request_<ImageModel>;
  return xstd::json::record(member("model", &R::model), member("n", &R::n), member("prompt", &R::prompt),
                            member("size", &R::size));
}

}  // namespace ai::open_ai

// Request_ { model: …, n: …, prompt: "…", size: … }: the model by name.
template <typename ImageModel>
struct fmt::formatter<ai::open_ai::Request_<ImageModel>> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::open_ai::Request_<ImageModel>& request,
                                       fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Request_ {{ model: {:?}, n: {}, prompt: {:?}, size: {} }}", request.model,
                          request.n, request.prompt,
                          request.size ? fmt::format("Some({:?})", *request.size) : std::string("None"));
  }
};
