#pragma once

// The rule the chat-completions style mappers share: of a chunk's choices
// only the last counts. Its delta's content, else its refusal, when there is
// one, is the reply's next text (the empty text too); a finish for "length"
// (the output limit) or "content_filter" ends the reply.

#include <optional>
#include <utility>

#include "ai/provider/line_stream.h"

namespace ai::chat_completions::detail {

template <typename Choices>
provider::Mapped last_choice_text(Choices& choices) {
  if (choices.empty()) return {};
  auto& last = choices.back();
  provider::Mapped mapped;
  auto& text = last.delta.content ? last.delta.content : last.delta.refusal;
  if (text) mapped = provider::text_item(std::move(*text));
  if (last.finish_reason == "length") mapped.ending = provider::cut_short(last.finish_reason->view());
  if (last.finish_reason == "content_filter") mapped.ending = provider::stopped(last.finish_reason->view());
  return mapped;
}

}  // namespace ai::chat_completions::detail
