/*
 * Moves the images out of the response and leaves their conversion to the OpenAI code.
 */
#include "ai/x_ai/image_response.h"

#include <utility>

namespace ai::x_ai {

api::Response api_response_from_response(ImageResponse response) {
  return open_ai::api_response_from_images(std::move(response.data));
}

}  // namespace ai::x_ai
