#pragma once

// The text of a message's statistics tooltip: its Markdown's token count in
// the o200k_base vocabulary, "<n> tokens" whatever n is (special tokens
// written in the text count as one each), or "Unknown tokens" when the
// vocabulary could not be loaded.
//
//   text_tooltip(message_stats_text(markdown, ai::tokenizer::o200k_base()));

#include <string>
#include <string_view>

#include "ai/tokenizer/tokenizer.h"
#include "xstd/error.h"

namespace lomira_ai_chat::ai_chat::messages_section::actions_section {

std::string message_stats_text(std::string_view markdown, const xstd::Result<ai::tokenizer::Tokenizer>& tokenizer);

}  // namespace lomira_ai_chat::ai_chat::messages_section::actions_section
