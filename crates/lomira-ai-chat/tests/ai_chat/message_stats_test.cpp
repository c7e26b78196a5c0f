/*
 * Checks the text that gives a message's size in tokens: the count under the o200k_base
 * vocabulary, or a fixed wording when the tokenizer result holds an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ai/tokenizer/tokenizer.h"
#include "lomira_ai_chat/ai_chat/messages_section/actions_section/message_stats.h"

namespace lomira_ai_chat::ai_chat::messages_section::actions_section {
namespace {

// A count of one still reads "1 tokens", and the marker <|endoftext|> counts as one token, not as
// the several pieces of its spelling.
TEST(MessageStatsText, CountsTheMarkdownsTokensAlwaysPlural) {
  const struct {
    std::string_view markdown;
    std::string_view text;
  } cases[] = {
      {"hello world", "2 tokens"},
      {" tokens", "1 tokens"},
      {"<|endoftext|>", "1 tokens"},
  };
  for (const auto& [markdown, text] : cases) {
    EXPECT_EQ(message_stats_text(markdown, ai::tokenizer::o200k_base()), text) << markdown;
  }
}

TEST(MessageStatsText, UnknownWithoutAVocabulary) {
  const xstd::Result<ai::tokenizer::Tokenizer> unavailable = xstd::fail("the vocabulary is not built into the program");
  EXPECT_EQ(message_stats_text("hello world", unavailable), "Unknown tokens");
}

}  // namespace
}  // namespace lomira_ai_chat::ai_chat::messages_section::actions_section
