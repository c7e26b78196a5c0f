/*
 * Builds an image request from the text of the neutral request's content.
 */
#include "ai/hugging_face/image_request.h"

namespace ai::hugging_face {

ImageRequest image_request_from_api_request(api::ImageRequest request) { return ImageRequest{request.content.text()}; }

}  // namespace ai::hugging_face
