/*
 * Maps an icon to its fixed name by using the enumerator's numeric value, unchecked, as an index
 * into a table of 22 entries, so the table must keep the enumerators' order.
 */
#include "ai/api/ai_icon.h"

#include <array>
#include <cstddef>

namespace ai::api {

std::string_view display_name(AiIcon icon) {
  static constexpr std::array<std::string_view, 22> kNames = {
      "Ai",          "Anthropic",    "Claude",         "open-ai",       "Ollama",
      "google-ai",   "HuggingFace",  "Stability",      "Gemini",        "publicai-co",
      "x-ai",        "lm-studio",    "V0",             "OpenRouter",    "Arrow",
      "Text",        "Image",        "Reasoning",      "ReasoningNone", "ReasoningEffortOne",
      "ReasoningEffortTwo", "ReasoningEffortThree",
  };
  return kNames[static_cast<std::size_t>(icon)];
}

}  // namespace ai::api
