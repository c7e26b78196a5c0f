#pragma once

// The body of a Hugging Face image request: {"inputs": prompt}, the prompt
// being the content's text (its Text parts joined with a blank line). Count
// and size are not sent.
//
// "{:?}" writes the debug form the request log line uses.

#include <type_traits>

#include <fmt/core.h>

#include "ai/api/debug_form.h"
#include "ai/api/request.h"
#include "xstd/json/schema.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"

namespace ai::hugging_face {

struct ImageRequest {
  xstd::SharedString inputs;
};

ImageRequest image_request_from_api_request(api::ImageRequest request);

constexpr auto json_schema(std::type_identity<ImageRequest>) {
  return xstd::json::record(xstd::json::member("inputs", &ImageRequest::inputs));
}

}  // namespace ai::hugging_face

template <>
struct fmt::formatter<ai::hugging_face::ImageRequest> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::hugging_face::ImageRequest& request, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "ImageRequest {{ inputs: {:?} }}", request.inputs);
  }
};
