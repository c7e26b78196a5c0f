// The ai set: the 22 members in the set's order, their two names, and their
// files.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "ai_icons/asset_manager.h"
#include "ai_icons/icon.h"

namespace ai_icons {
namespace {

// The pairs are spelled out again instead of being read from the table in icon.cpp, so an edit to
// that table fails here until both agree.
TEST(AiIcons, MembersStandInTheSetsOrderWithTheirDisplayAndKebabNames) {
  const std::array<std::pair<std::string_view, std::string_view>, kIconCount> expected = {{
      {"Ai", "ai"},
      {"Anthropic", "anthropic"},
      {"Claude", "claude"},
      {"open-ai", "open-ai"},
      {"Ollama", "ollama"},
      {"google-ai", "google-ai"},
      {"HuggingFace", "hugging-face"},
      {"Stability", "stability"},
      {"Gemini", "gemini"},
      {"publicai-co", "publicai-co"},
      {"x-ai", "x-ai"},
      {"lm-studio", "lm-studio"},
      {"V0", "v0"},
      {"OpenRouter", "open-router"},
      {"Arrow", "arrow"},
      {"Text", "text"},
      {"Image", "image"},
      {"Reasoning", "reasoning"},
      {"ReasoningNone", "reasoning-none"},
      {"ReasoningEffortOne", "reasoning-effort-one"},
      {"ReasoningEffortTwo", "reasoning-effort-two"},
      {"ReasoningEffortThree", "reasoning-effort-three"},
  }};
  // Casting 0 to 21 reaches each member in turn, and the number printed on failure tells which row
  // differs.
  for (std::size_t n = 0; n < kIconCount; ++n) {
    const auto icon = static_cast<Icon>(n);
    EXPECT_EQ(display_name(icon), expected[n].first) << n;
    EXPECT_EQ(kebab_name(icon), expected[n].second) << n;
  }
  // The loop ties names to numbers only. These two tie members to numbers, so one inserted before
  // XAi would make it 11 and fail here.
  EXPECT_EQ(static_cast<std::size_t>(Icon::XAi), 10u);
  EXPECT_EQ(static_cast<std::size_t>(Icon::ReasoningEffortThree), 21u);
}

TEST(AiIcons, PathsNameTheirFilesInTheTable) {
  EXPECT_EQ(path(Icon::XAi), "ai-icons/x-ai.svg");
  EXPECT_EQ(path(Icon::HuggingFace), "ai-icons/hugging-face.svg");
  EXPECT_EQ(path(Icon::V0), "ai-icons/v0.svg");
  EXPECT_EQ(path(Icon::OpenAi), "ai-icons/open-ai.svg");
  // Counts the paths looked up, for the comparison with the table's size below.
  std::size_t members = 0;
  for (std::size_t n = 0; n < kIconCount; ++n) {
    EXPECT_TRUE(AssetManager::get(path(static_cast<Icon>(n)))) << path(static_cast<Icon>(n));
    ++members;
  }
  // Each member's path has been found by now, so an equal count leaves no room for a file without
  // a member.
  EXPECT_EQ(std::ranges::distance(AssetManager::iter()), static_cast<std::ptrdiff_t>(members))
      << "one file per member, no other";
  // "ai.svg" comes first both alphabetically and in member order, so this does not tell which of
  // the two the table follows.
  EXPECT_EQ(*AssetManager::iter().begin(), "ai-icons/ai.svg");
}

}  // namespace
}  // namespace ai_icons
