#pragma once

// NewConversationSection: the page on which the first message of a new
// conversation is written. "What can I help with?" in the serif face at
// 2 rem, on one line whatever the width (the page clips it), and over the
// same area the new-conversation input, centred under the title bar.
//
// The heading stays clear of the input: the gap between the heading line
// and an empty line below it is the input's height plus 16 px (172 px for
// one row, 276 px for five), centred as a column, so the heading moves up
// as the input grows. Every text change redraws the window, and with it
// this page.
//
// The owner sets `style` before each render; it is merged last into the
// root. The page stops the pointer: nothing below it sees it.

#include <string_view>

#include "lomira_ai_chat/ai_chat/new_conversation_input_section/new_conversation_input_section.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "zuda/Forward.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/style/style.h"

namespace lomira_ai_chat::ai_chat::new_conversation_section {

struct NewConversationSection {
  static constexpr std::string_view type_name =
      "lomira_ai_chat::ai_chat::new_conversation_section::NewConversationSection";

  zuda::style::StyleRefinement style;
  zuda::Entity<new_conversation_input_section::NewConversationInputSection> new_conversation_input_section;
  zuda::Entity<xai_chat::AIChatWindowState> ai_chat_window_state;

  static NewConversationSection new_(zuda::Entity<xai_chat::AIChatWindowState> window_state,
                                     zuda::Entity<chat_app::AppState> app_state,
                                     zuda::Context<NewConversationSection>& cx);

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::Context<NewConversationSection>& cx);
};

zuda::Entity<NewConversationSection> new_conversation_section_entity(
    zuda::Entity<xai_chat::AIChatWindowState> window_state, zuda::Entity<chat_app::AppState> app_state,
    zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::new_conversation_section
