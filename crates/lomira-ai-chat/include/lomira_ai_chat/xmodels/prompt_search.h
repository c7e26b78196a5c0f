#pragma once

// Searching the prompt library by name, for the settings window's prompt
// grid and the conversation input's quick prompts.

#include <span>
#include <string_view>
#include <vector>

#include "lomira_ai_chat/xmodels/prompt.h"

namespace lomira_ai_chat::xmodels {

// Copies of the prompts whose name fuzzy-matches `search_text`
// (xstd/fuzzy.h, default settings: smart case), each with its score, best
// first; equal scores keep their order. The content is not searched. An
// empty text keeps every prompt, in order, with score 0; the text is not
// trimmed, so blanks are a pattern like any other.
std::vector<Prompt> prompts_from_search_text(std::span<const Prompt> prompts, std::string_view search_text);

}  // namespace lomira_ai_chat::xmodels
