/*
 * Builds a Prompt from a database row and formats a Prompt for debug output, with name and content
 * quoted and escaped by {:?}.
 */
#include "lomira_ai_chat/xmodels/prompt.h"

#include <string>
#include <utility>

#include "lomira_ai_chat/xsql/iden.h"
#include "lomira_ai_chat/xsql/row.h"

namespace lomira_ai_chat::xmodels {

using xsql::Prompts;

// Only a failed read of the id fails the conversion: a name or content that yields no value
// becomes an empty string, and score keeps its default.
xstd::Result<Prompt> prompt_from_row(const xdb::Row& row) {
  Prompt prompt;
  prompt.id = XTRY(xsql::get_iden<std::int64_t>(row, Prompts::Id));
  prompt.name = xstd::SharedString(xsql::try_get_iden<std::string>(row, Prompts::Name).value_or(""));
  prompt.content = xstd::SharedString(xsql::try_get_iden<std::string>(row, Prompts::Content).value_or(""));
  return prompt;
}

}  // namespace lomira_ai_chat::xmodels

fmt::format_context::iterator fmt::formatter<lomira_ai_chat::xmodels::Prompt>::format(
    const lomira_ai_chat::xmodels::Prompt& prompt, fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "Prompt {{ id: {}, name: {:?}, content: {:?}, score: {} }}", prompt.id,
                        prompt.name, prompt.content, prompt.score);
}
