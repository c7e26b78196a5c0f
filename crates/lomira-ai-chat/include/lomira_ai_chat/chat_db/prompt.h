#pragma once

// The statements of the prompt library (table prompts). Values are bound,
// never written into the SQL text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lomira_ai_chat/xmodels/prompt.h"
#include "xdb/connection.h"
#include "xstd/error.h"
#include "zuda/future/future.h"

namespace lomira_ai_chat::chat_db {

// Every stored prompt, in ascending id, on a connection of MAIN_DB.
zuda::future::Future<xstd::Result<std::vector<xmodels::Prompt>>> read_prompts();

// The new prompt's id.
zuda::future::Future<xstd::Result<std::int64_t>> create_prompt(xdb::Queries queries, std::string name,
                                                               std::string content);
// The error of an update or delete whose id names no row (nothing changed).
inline constexpr std::string_view kPromptNotFound = "Prompt not found";

// Replaces name and content.
zuda::future::Future<xstd::Result<void>> update_prompt(xdb::Queries queries, std::int64_t id,
                                                       std::string name, std::string content);
zuda::future::Future<xstd::Result<void>> delete_prompt(xdb::Queries queries, std::int64_t id);

}  // namespace lomira_ai_chat::chat_db
