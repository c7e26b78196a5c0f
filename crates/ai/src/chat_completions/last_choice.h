#pragma once

// The rule the chat-completions style mappers share: of a chunk's choices
// only the last counts, and its delta's content, when there is one, is the
// reply's next text (the empty text too).

#include <optional>
#include <utility>

#include "ai/provider/line_stream.h"

namespace ai::chat_completions::detail {

template <typename Choices>
provider::Mapped last_choice_text(Choices& choices) {
  if (choices.empty()) return std::nullopt;
  auto& content = choices.back().delta.content;
  if (!content) return std::nullopt;
  return provider::text_item(std::move(*content));
}

}  // namespace ai::chat_completions::detail
