#include "ai/open_ai/image_response.h"

#include <utility>

namespace ai::open_ai {
namespace {

void add_revised_prompt(api::Content::Parts& parts, std::optional<xstd::SharedString>& revised_prompt) {
  if (revised_prompt) parts.push_back(api::Text{std::move(*revised_prompt)});
}

api::Response response_of(api::Content::Parts parts) {
  return api::Response().set_content(api::content_from_parts(std::move(parts)));
}

}  // namespace

api::Response api_response_from_images(std::vector<DALLEImage> images) {
  api::Content::Parts parts;
  for (auto& image : images) {
    add_revised_prompt(parts, image.revised_prompt);
    parts.push_back(api::RemoteFile{std::move(image.url)});
  }
  return response_of(std::move(parts));
}

api::Response api_response_from_response(DALLEResponse response) {
  return api_response_from_images(std::move(response.data));
}

api::Response api_response_from_response(GptImageResponse response) {
  api::Content::Parts parts;
  for (auto& image : response.data) {
    add_revised_prompt(parts, image.revised_prompt);
    parts.push_back(api::Base64File{std::move(image.b64_json)}.into_part());
  }
  return response_of(std::move(parts));
}

}  // namespace ai::open_ai
