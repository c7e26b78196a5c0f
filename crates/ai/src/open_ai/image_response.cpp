/*
 * Turns an image reply into neutral content parts, and holds the JSON codec of its images, which
 * refuses one with neither data nor URL.
 */
#include "ai/open_ai/image_response.h"

#include <utility>

namespace ai::open_ai {
namespace {

constexpr auto kImageMembers =
    xstd::json::record(xstd::json::member("revised_prompt", &Image::revised_prompt),
                       xstd::json::member("url", &Image::url), xstd::json::member("b64_json", &Image::b64_json));

}  // namespace

api::Response api_response_from_response(ImageResponse response) {
  api::Content::Parts parts;
  for (auto& image : response.data) {
    // The prompt goes ahead of its own image, so with several images each prompt stays beside its
    // picture.
    if (image.revised_prompt) parts.push_back(api::Text{std::move(*image.revised_prompt)});
    // With both present the data wins and the URL is dropped.
    if (image.b64_json) {
      parts.push_back(api::Base64File{std::move(*image.b64_json)}.into_part());
    } else if (image.url) {
      parts.push_back(api::RemoteFile{std::move(*image.url)});
    }
  }
  return api::Response().set_content(api::content_from_parts(std::move(parts)));
}

}  // namespace ai::open_ai

namespace xstd::json {

Status Codec<ai::open_ai::Image>::read(Node node, ai::open_ai::Image& out) {
  if (auto status = RecordCodec<ai::open_ai::Image, ai::open_ai::kImageMembers>::read(node, out); !status) return status;
  // Checked once the record is read, since either member alone is enough.
  if (!out.b64_json && !out.url) return std::unexpected(node.error_at_end("missing field `b64_json` or `url`"));
  return {};
}

void Codec<ai::open_ai::Image>::write(Writer& writer, const ai::open_ai::Image& image) {
  RecordCodec<ai::open_ai::Image, ai::open_ai::kImageMembers>::write(writer, image);
}

}  // namespace xstd::json
