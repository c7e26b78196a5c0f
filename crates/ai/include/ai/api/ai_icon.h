#pragma once

// AiIcon: the icons of the AI brand set that the provider layer names: one
// per provider brand, the modality icons and the reasoning levels. The model
// picker and the settings window turn a value into a drawn icon; this layer
// only says which one. The numbers are the set's order: never reorder them.

#include <cstdint>
#include <string_view>

namespace ai::api {

enum class AiIcon : std::uint8_t {
  Ai = 0,
  Anthropic = 1,
  Claude = 2,
  OpenAi = 3,
  Ollama = 4,
  GoogleAi = 5,
  HuggingFace = 6,
  Stability = 7,
  Gemini = 8,
  PublicAiCo = 9,
  XAi = 10,
  LmStudio = 11,
  V0 = 12,
  OpenRouter = 13,
  Arrow = 14,
  Text = 15,
  Image = 16,
  Reasoning = 17,
  ReasoningNone = 18,
  ReasoningEffortOne = 19,
  ReasoningEffortTwo = 20,
  ReasoningEffortThree = 21,
};

// The icon's name in the set: "Ai", "open-ai", "google-ai", "x-ai", "V0", …
std::string_view display_name(AiIcon icon);

}  // namespace ai::api
