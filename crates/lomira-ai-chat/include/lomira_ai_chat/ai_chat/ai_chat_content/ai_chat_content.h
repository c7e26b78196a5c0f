#pragma once

// AIChatContent: the chat window's right-hand pane. It makes its three
// sections once (the welcome page, the new-conversation page, the open
// conversation's page) and shows the one the window state's content tab
// names, covering
// the whole pane (insets 0, set every frame whatever width the sidebar
// leaves). A hidden section is neither drawn nor restyled, and keeps its
// state. A notification of the tab redraws the pane; a tab changed without
// one shows at the next redraw for another reason.
//
// Main thread only.

#include <string_view>

#include "lomira_ai_chat/ai_chat/conversation_section/conversation_section.h"
#include "lomira_ai_chat/ai_chat/new_conversation_section/new_conversation_section.h"
#include "lomira_ai_chat/ai_chat/welcome_section.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "zuda/Forward.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/subscription/subscription.h"

namespace lomira_ai_chat::ai_chat::ai_chat_content {

struct AIChatContent {
  static constexpr std::string_view type_name = "lomira_ai_chat::ai_chat::ai_chat_content::ai_chat_content::AIChatContent";

  zuda::Entity<welcome_section::WelcomeSection> welcome_section;
  zuda::Entity<new_conversation_section::NewConversationSection> new_conversation_section;
  zuda::Entity<conversation_section::ConversationSection> conversation_section;
  // The same entity as the window state's.
  zuda::Entity<xai_chat::AIChatContentTab> content_tab;
  zuda::Subscription subscription;

  static AIChatContent new_(zuda::Entity<xai_chat::AIChatWindowState> state, zuda::Entity<chat_app::AppState> app_state,
                            zuda::window::Window& window, zuda::Context<AIChatContent>& cx);

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::Context<AIChatContent>& cx);
};

}  // namespace lomira_ai_chat::ai_chat::ai_chat_content
