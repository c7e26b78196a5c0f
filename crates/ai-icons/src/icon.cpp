/*
 * Turns an icon into its two names and its asset path by indexing one constant table with the
 * member's numeric value. The path is built from the kebab name, so changing that name also
 * changes which file is looked up.
 */
#include "ai_icons/icon.h"

#include <array>

namespace ai_icons {
namespace {

struct Names {
  std::string_view display;
  std::string_view kebab;
};

// Row n belongs to the member with value n, so a member added or moved in Icon needs the same
// change here. A missing row would still compile and leave both of its names empty.
constexpr std::array<Names, kIconCount> kNames = {{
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

}  // namespace

// The index is not checked: `icon` must be a declared member, 0 to 21.
std::string_view display_name(Icon icon) { return kNames[static_cast<std::size_t>(icon)].display; }
std::string_view kebab_name(Icon icon) { return kNames[static_cast<std::size_t>(icon)].kebab; }

std::string path(Icon icon) {
  std::string path("ai-icons/");
  path.append(kebab_name(icon)).append(".svg");
  return path;
}

}  // namespace ai_icons
