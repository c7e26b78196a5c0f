/*
 * Words a Markdown text's token count for display: 12 tokens give "12 tokens", and a tokenizer
 * that failed to load gives "Unknown tokens".
 */
#include "lomira_ai_chat/ai_chat/messages_section/actions_section/message_stats.h"

#include <fmt/format.h>

namespace lomira_ai_chat::ai_chat::messages_section::actions_section {

std::string message_stats_text(std::string_view markdown, const xstd::Result<ai::tokenizer::Tokenizer>& tokenizer) {
  if (!tokenizer) return "Unknown tokens";
  return fmt::format("{} tokens", tokenizer->count(markdown));
}

}  // namespace lomira_ai_chat::ai_chat::messages_section::actions_section
