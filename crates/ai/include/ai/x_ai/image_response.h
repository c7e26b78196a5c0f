#pragma once

// The reply of xAI's image model, read whole from the body: {"data": [image,
// …]}, each image a "url" and an optional "revised_prompt" (the record of
// OpenAI's URL images). It converts as OpenAI's URL reply does: per image the
// revised prompt as text when there is one, then the URL as a RemoteFile;
// "data":[] gives an empty part list.

#include <type_traits>
#include <vector>

#include "ai/api/response.h"
#include "ai/open_ai/image_response.h"
#include "xstd/json/schema.h"

namespace ai::x_ai {

struct ImageResponse {
  std::vector<open_ai::DALLEImage> data;
};

api::Response api_response_from_response(ImageResponse response);

constexpr auto json_schema(std::type_identity<ImageResponse>) {
  return xstd::json::record(xstd::json::member("data", &ImageResponse::data));
}

}  // namespace ai::x_ai
