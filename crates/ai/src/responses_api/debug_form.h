#pragma once

// The debug forms of the Responses records (api/record_debug_form.h), with the
// hand-made forms of the three records whose declared form would not do.

#include <string>
#include <type_traits>

#include "ai/responses_api/items.h"
#include "ai/responses_api/request.h"
#include "api/record_debug_form.h"

namespace ai::responses_api {

void debug_form(std::string& out, std::type_identity<ImageGenerationCall>, const ImageGenerationCall& call);
void debug_form(std::string& out, std::type_identity<ToolChoice>, const ToolChoice& choice);
void debug_form(std::string& out, std::type_identity<InputListItem>, const InputListItem& item);

using api::record_debug::debug_text;
using api::record_debug::write_debug;
using api::record_debug::write_debug_record;

}  // namespace ai::responses_api
