#pragma once

// The reply of xAI's image model, read whole from the body: the record of
// OpenAI's image replies (open_ai/image_response.h), converted the same way.

#include "ai/open_ai/image_response.h"

namespace ai::x_ai {

using ImageResponse = open_ai::ImageResponse;

}  // namespace ai::x_ai
