#pragma once

// The Hugging Face models: a fixed list, not an enumeration. Ids name the
// model and, after the colon, the inference provider that serves it.

#include <vector>

#include "ai/api/model.h"

namespace ai::hugging_face {

// Eleven language models (text in and out, no reasoning, web search or
// top-k), then two image models (text in, image out); built anew each call.
std::vector<api::Model> language_models();

}  // namespace ai::hugging_face
