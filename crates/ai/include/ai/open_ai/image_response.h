#pragma once

// The replies of OpenAI's and xAI's image models, read whole from the body,
// and their conversion into one reply item:
//
//   {"created": 1, "data": [{"b64_json": "iVBOR…", "revised_prompt": "…"}],
//    "output_format": "png", "size": "1024x1024", "usage": {…}}
//
// What a picture needs is required: "data", and in each image its bytes, as
// Base64 text ("b64_json") or at a URL ("url"); an image with neither does
// not read ("missing field `b64_json` or `url`"). Everything else is optional
// or skipped: the services leave "created", "output_format", "size" and
// "usage" out of some replies, and send "url" or "b64_json" by model and
// request. xAI's reply is the same record.
//
// The reply item has no message id; its content is a list holding, per
// image in order, a Text part with the revised prompt when there is one, then
// the image: a Base64File for Base64 text, else a RemoteFile for the URL. No
// images give an empty list.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "ai/api/response.h"
#include "xstd/json/codec.h"
#include "xstd/json/schema.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"

namespace ai::open_ai {

struct Image {
  std::optional<xstd::SharedString> revised_prompt;
  std::optional<xstd::SharedString> url;
  std::optional<xstd::SharedString> b64_json;
};

struct ImageResponse {
  std::optional<std::int64_t> created;
  std::vector<Image> data;
};

api::Response api_response_from_response(ImageResponse response);

constexpr auto json_schema(std::type_identity<ImageResponse>) {
  using xstd::json::member;
  return xstd::json::record(member("created", &ImageResponse::created), member("data", &ImageResponse::data));
}

}  // namespace ai::open_ai

template <>
struct xstd::json::Codec<ai::open_ai::Image> {
  static Status read(Node node, ai::open_ai::Image& out);
  static void write(Writer& writer, const ai::open_ai::Image& image);
};
