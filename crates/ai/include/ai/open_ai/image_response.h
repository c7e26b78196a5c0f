#pragma once

// The replies of OpenAI's image models, read whole from the body, and their
// conversion into one reply item.
//
//   DALL-E models   DALLEResponse      each image a URL
//   "gpt-image-1"   GptImageResponse   each image its Base64 text
//
// Reading skips keys the records do not list and is strict about the ones
// they do: every member but "revised_prompt" is required (a GPT image reply
// without "size" or "usage" does not read), counts are whole numbers.
//
// The reply item has no message id; its content is a list holding, per
// image in order, a Text part with the revised prompt when there is one, then
// the image: a RemoteFile for a URL, a Base64File for Base64 text. No images
// give an empty list. xAI's image reply converts the same way
// (x_ai/image_response.h).

#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "ai/api/response.h"
#include "xstd/json/schema.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"

namespace ai::open_ai {

struct DALLEImage {
  std::optional<xstd::SharedString> revised_prompt;
  xstd::SharedString url;
};

struct DALLEResponse {
  std::int64_t created = 0;
  std::vector<DALLEImage> data;
};

struct GptImageImage {
  xstd::SharedString b64_json;
  std::optional<xstd::SharedString> revised_prompt;
};

struct InputTokensDetails {
  std::int64_t image_tokens = 0;
  std::int64_t text_tokens = 0;
};

// The token counts of a GPT image reply.
struct ImageUsage {
  std::int64_t input_tokens = 0;
  InputTokensDetails input_tokens_details;
  std::int64_t output_tokens = 0;
  std::int64_t total_tokens = 0;
};

struct GptImageResponse {
  std::vector<GptImageImage> data;
  xstd::SharedString output_format;
  xstd::SharedString size;
  ImageUsage usage;
};

api::Response api_response_from_images(std::vector<DALLEImage> images);
api::Response api_response_from_response(DALLEResponse response);
api::Response api_response_from_response(GptImageResponse response);

// ---- JSON forms ---------------------------------------------------------------

constexpr auto json_schema(std::type_identity<DALLEImage>) {
  using xstd::json::member;
  return xstd::json::record(member("revised_prompt", &DALLEImage::revised_prompt), member("url", &DALLEImage::url));
}
constexpr auto json_schema(std::type_identity<DALLEResponse>) {
  using xstd::json::member;
  return xstd::json::record(member("created", &DALLEResponse::created), member("data", &DALLEResponse::data));
}
constexpr auto json_schema(std::type_identity<GptImageImage>) {
  using xstd::json::member;
  return xstd::json::record(member("b64_json", &GptImageImage::b64_json),
                            member("revised_prompt", &GptImageImage::revised_prompt));
}
constexpr auto json_schema(std::type_identity<InputTokensDetails>) {
  using xstd::json::member;
  return xstd::json::record(member("image_tokens", &InputTokensDetails::image_tokens),
                            member("text_tokens", &InputTokensDetails::text_tokens));
}
constexpr auto json_schema(std::type_identity<ImageUsage>) {
  using xstd::json::member;
  return xstd::json::record(member("input_tokens", &ImageUsage::input_tokens),
                            member("input_tokens_details", &ImageUsage::input_tokens_details),
                            member("output_tokens", &ImageUsage::output_tokens),
                            member("total_tokens", &ImageUsage::total_tokens));
}
constexpr auto json_schema(std::type_identity<GptImageResponse>) {
  using xstd::json::member;
  return xstd::json::record(member("data", &GptImageResponse::data),
                            member("output_format", &GptImageResponse::output_format),
                            member("size", &GptImageResponse::size), member("usage", &GptImageResponse::usage));
}

}  // namespace ai::open_ai
