#pragma once

#include <string_view>

namespace lomira_ai_chat::chat_db::detail {

// Migration 13's statement: the INSERT of the seeded prompts, generated at
// build time from data/prompts.json.
extern const std::string_view kInsertPrompts;

}  // namespace lomira_ai_chat::chat_db::detail
