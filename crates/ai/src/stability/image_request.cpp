/*
 * Turns an API image request into a multipart/form-data body with a single part, the prompt. The
 * boundary is settled before anything is formatted, because the content type and the delimiters
 * must carry the same string.
 */
#include "ai/stability/image_request.h"

#include "xvalue/uuid.h"

namespace ai::stability {
namespace {

constexpr std::string_view kBoundary = "boundary";

bool holds_delimiter(std::string_view prompt, std::string_view boundary) {
  return prompt.find(fmt::format("--{}", boundary)) != std::string_view::npos;
}

}  // namespace

ImageRequest image_request_from_api_request(api::ImageRequest request) { return ImageRequest{request.content.text()}; }

FormBody form_body(const ImageRequest& request) {
  const std::string_view prompt = request.prompt.view();
  // The fixed boundary serves unless the prompt contains "--boundary", which would end the part
  // early; then fresh UUIDs are drawn until one is absent.
  std::string boundary(kBoundary);
  while (holds_delimiter(prompt, boundary)) boundary = xvalue::Uuid::new_v4().to_string();
  return FormBody{
      .content_type = fmt::format("multipart/form-data; boundary={}", boundary),
      .bytes = fmt::format("--{0}\r\nContent-Disposition: form-data; name=\"prompt\"\r\n\r\n{1}\r\n--{0}--", boundary,
                           prompt),
  };
}

}  // namespace ai::stability
