#pragma once

// ConversationInputSection: the composer under an open conversation's
// threads. The window's one text area in the input frame
// (xconversation_input/input_frame.h) with the rows of the stored open
// conversation (xconversation_input/input_source.h) and the kept model
// select (provider_model_select.h), inside the window state's three
// animators:
//
//   top animator     where the input stands: centred under the title bar
//                    until a conversation opens, then sliding to the bottom
//   border animator  the line fading in above the input once it arrived
//   width animator   at most 32 rem, widening to 48 rem
//
// "enter" in the text area (or Send) sends to every thread of the open
// conversation (xai_chat::send_conversation_message): the binding lives in
// the key context "ConversationInput" of the input's box.
//
// The page sets `style` before each render; it is merged last into the
// section's root. Notified when the prompt library is.

#include <string_view>
#include <vector>

#include "headless/text_area/text_area.h"
#include "lomira_ai_chat/ai_chat/conversation_input_section/provider_model_select.h"
#include "lomira_ai_chat/ai_chat/xconversation_input/input_source.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ai_chat/xmodels/prompt.h"
#include "zuda/Forward.h"
#include "zuda/action/action.h"
#include "zuda/element/any_element.h"
#include "zuda/element/any_view.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/model/vec_entity.h"
#include "zuda/style/style.h"
#include "zuda/subscription/subscription.h"

namespace lomira_ai_chat::ai_chat::conversation_input_section {

namespace xaction {

ZUDA_ACTIONS(conversation_input, Send)

// Binds "enter" to Send in "ConversationInput" and redraws every window.
void init(zuda::App& app);

}  // namespace xaction

inline constexpr std::string_view kKeyContext = "ConversationInput";

struct ConversationInputSection {
  static constexpr std::string_view type_name =
      "lomira_ai_chat::ai_chat::conversation_input_section::ConversationInputSection";

  zuda::style::StyleRefinement style;
  std::vector<zuda::Subscription> subscriptions;
  zuda::Entity<headless::text_area::TextArea> input;
  // The model select of the row, made without a thread: the row gives it
  // the one thread's id when it shows it.
  zuda::Entity<ProviderModelSelect> provider_model_select;
  zuda::model::VecEntity<xmodels::Prompt> prompts;
  zuda::Entity<xai_chat::AIChatWindowState> ai_chat_window_state;
  zuda::Entity<chat_app::AppState> app_state;

  static ConversationInputSection new_(zuda::Entity<xai_chat::AIChatWindowState> window_state,
                                       zuda::Entity<chat_app::AppState> app_state,
                                       zuda::Context<ConversationInputSection>& cx);

  // The open conversation, with its one thread when it has exactly one.
  xconversation_input::InputSource source(const zuda::App& app) const;

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::Context<ConversationInputSection>& cx);
};

// The section as the page draws it: a cached view over the whole page, so
// that a caret blink or a key typed renders the input alone and the
// threads beside it replay.
zuda::element::AnyView cached_conversation_input(zuda::Entity<ConversationInputSection> section);

zuda::Entity<ConversationInputSection> conversation_input_section_entity(
    zuda::Entity<xai_chat::AIChatWindowState> window_state, zuda::Entity<chat_app::AppState> app_state,
    zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::conversation_input_section
