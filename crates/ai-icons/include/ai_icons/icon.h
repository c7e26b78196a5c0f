#pragma once

// The ai icon set: provider and model marks, request kinds and reasoning
// levels, in the set's order. Five members keep kebab-form Display names
// ("open-ai", "google-ai", "publicai-co", "x-ai", "lm-studio"). The provider
// layer names this enumeration ai::api::AiIcon. Include it only where an icon
// is named.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ai_icons {

enum class Icon : std::uint8_t {
  Ai,
  Anthropic,
  Claude,
  OpenAi,
  Ollama,
  GoogleAi,
  HuggingFace,
  Stability,
  Gemini,
  PublicaiCo,
  XAi,
  LmStudio,
  V0,
  OpenRouter,
  Arrow,
  Text,
  Image,
  Reasoning,
  ReasoningNone,
  ReasoningEffortOne,
  ReasoningEffortTwo,
  ReasoningEffortThree,
};

inline constexpr std::size_t kIconCount = 22;

// The name Display writes: "Ai", "open-ai", "HuggingFace", …
std::string_view display_name(Icon icon);
// The stem of the icon's file: "ai", "open-ai", "hugging-face", …
std::string_view kebab_name(Icon icon);
// The asset path: "ai-icons/hugging-face.svg".
std::string path(Icon icon);

}  // namespace ai_icons
