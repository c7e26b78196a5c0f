#pragma once

// ConversationSection: the page of an open conversation. Two layers over
// one box, at least 32 rem wide:
//
//   threads  the conversation's threads side by side, ending the input's
//            height (130 px + 26 px per text row) above the page's bottom;
//            while the conversation is temporary, the banner "Temporary
//            conversation will not be saved." above them
//   input    the conversation input over the whole page; its animators
//            place it (conversation_input_section.h)
//
// One page per window, reused for every conversation it opens. It redraws
// when the open conversation's record is notified (its temporary flag)
// and when the code theme changes. The owner sets `style`; it is merged
// into the outer box.

#include <string_view>
#include <vector>

#include "lomira_ai_chat/ai_chat/conversation_input_section/conversation_input_section.h"
#include "lomira_ai_chat/ai_chat/threads_section/threads_section.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "zuda/Forward.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/style/style.h"
#include "zuda/subscription/subscription.h"

namespace lomira_ai_chat::ai_chat::conversation_section {

struct ConversationSection {
  static constexpr std::string_view type_name =
      "lomira_ai_chat::ai_chat::conversation_section::conversation_section::ConversationSection";

  zuda::style::StyleRefinement style;
  zuda::Entity<threads_section::ThreadsSection> threads_section;
  zuda::Entity<conversation_input_section::ConversationInputSection> conversation_input_section;
  zuda::Entity<xai_chat::AIChatWindowState> ai_chat_window_state;
  std::vector<zuda::Subscription> subscriptions;

  static ConversationSection new_(zuda::Entity<xai_chat::AIChatWindowState> window_state,
                                  zuda::Entity<chat_app::AppState> app_state, zuda::Context<ConversationSection>& cx);

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::Context<ConversationSection>& cx);
};

zuda::Entity<ConversationSection> conversation_section_entity(zuda::Entity<xai_chat::AIChatWindowState> window_state,
                                                              zuda::Entity<chat_app::AppState> app_state,
                                                              zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::conversation_section
