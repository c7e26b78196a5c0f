#pragma once

// NewConversationInputSection: the composer of the new-conversation page.
// The window's one text area in the input frame (xconversation_input/
// input_frame.h) with the rows of a draft (xconversation_input/
// input_source.h: the window's transient conversation and thread) and a
// model select made anew at every render (actions_section/
// xprovider_model_select.h), at most 32 rem wide, standing at the lower end
// of a box that reaches from the page's top down to where a centred input's
// bottom would be, so the input sits in the middle of the area under the
// title bar.
//
// "enter" in the text area (or Send) starts the conversation
// (xai_chat::start_conversation): the binding lives in the key context
// "NewConversationInput" of the input's box.
//
// The page sets `style` before each render; it is merged last into the
// section's root. Notified when the prompt library is, so an open
// quick-prompt menu lists the current prompts.

#include <string_view>
#include <vector>

#include "headless/text_area/text_area.h"
#include "lomira_ai_chat/ai_chat/xconversation_input/input_source.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "zuda/Forward.h"
#include "zuda/action/action.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/style/style.h"
#include "zuda/subscription/subscription.h"

namespace lomira_ai_chat::ai_chat::new_conversation_input_section {

namespace xaction {

ZUDA_ACTIONS(new_conversation_input, Send)

// Binds "enter" to Send in "NewConversationInput" and redraws every window.
void init(zuda::App& app);

}  // namespace xaction

inline constexpr std::string_view kKeyContext = "NewConversationInput";

struct NewConversationInputSection {
  static constexpr std::string_view type_name =
      "lomira_ai_chat::ai_chat::new_conversation_input_section::NewConversationInputSection";

  zuda::style::StyleRefinement style;
  std::vector<zuda::Subscription> subscriptions;
  zuda::Entity<headless::text_area::TextArea> input;
  zuda::Entity<xai_chat::AIChatWindowState> ai_chat_window_state;
  zuda::Entity<chat_app::AppState> app_state;

  static NewConversationInputSection new_(zuda::Entity<xai_chat::AIChatWindowState> window_state,
                                          zuda::Entity<chat_app::AppState> app_state,
                                          zuda::Context<NewConversationInputSection>& cx);

  // The window's new conversation: its transient conversation and thread.
  xconversation_input::InputSource source(const zuda::App& app) const;

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::Context<NewConversationInputSection>& cx);
};

zuda::Entity<NewConversationInputSection> new_conversation_input_section_entity(
    zuda::Entity<xai_chat::AIChatWindowState> window_state, zuda::Entity<chat_app::AppState> app_state,
    zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::new_conversation_input_section
