/*
 * Sizes reply content as one number: bytes for a plain string, else a sum over its parts, so texts
 * of 5 and 3 bytes plus one non-text part give 9.
 */
#include "lomira_ai_chat/xai_chat/reply_store_pace.h"

#include <variant>

namespace lomira_ai_chat::xai_chat {

std::size_t paced_length(const ai::api::Content& content) {
  if (const auto* text = std::get_if<xstd::SharedString>(&content.form())) return text->view().size();
  std::size_t length = 0;
  for (const ai::api::Part& part : std::get<ai::api::Content::Parts>(content.form())) {
    const auto* text = std::get_if<ai::api::Text>(&part);
    length += text != nullptr ? text->text.view().size() : 1;
  }
  return length;
}

}  // namespace lomira_ai_chat::xai_chat
