#pragma once

// The buttons of the new-conversation input. They act on what the window
// holds for a conversation not stored yet - its transient conversation
// (switches, attachments) and transient thread (model, settings) - which
// reach the database only when the conversation starts. Each click
// notifies the entity it changed, so the button shows the change at the
// next frame.
//
//   top row     "TemporaryConversationButton", the attachment strip
//   bottom row  the model select, "EditThread", "Reasoning", "QuickPrompt",
//               "WebSearch" … "Send"

#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/conversation_input.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ai_chat/xmodels/transient_thread.h"
#include "headless/popper/popper_root.h"
#include "lomira_ui/components/button.h"
#include "lomira_ui/components/dialog_content.h"
#include "lomira_ui/components/popper_root.h"
#include "zuda/Forward.h"
#include "zuda/components/div.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::ai_chat::new_conversation_input_section {

// The clicks.
void toggle_web_search(const zuda::Entity<xai_chat::TransientConversation>& transient, zuda::App& app);
void toggle_temporary(const zuda::Entity<xai_chat::TransientConversation>& transient, zuda::App& app);
void cycle_reasoning_effort(const zuda::Entity<xmodels::TransientThread>& transient_thread, zuda::App& app);

// Selected while web search is on.
lomira_ui::components::Button web_search_button(const zuda::Entity<xai_chat::TransientConversation>& transient,
                                                const zuda::App& app);
// A ghost, filled while the conversation would be temporary.
lomira_ui::components::Button temporary_conversation_button(
    const zuda::Entity<xai_chat::TransientConversation>& transient, const zuda::App& app);
// The transient thread's reasoning level (xconversation_input/xbutton.h).
lomira_ui::components::Button reasoning_button(const zuda::Entity<xmodels::TransientThread>& transient_thread,
                                               const zuda::Entity<chat_app::AppState>& app_state,
                                               const zuda::App& app);
// "EditThread": the settings drawer of the transient thread.
headless::popper::PopperRoot<lomira_ui::components::DrawerContent> edit_thread_button(
    zuda::Entity<xai_chat::AIChatWindowState> window_state, zuda::Entity<chat_app::AppState> app_state);
// Starts the conversation, as enter in the input does.
lomira_ui::components::Button send_button(zuda::Entity<xai_chat::AIChatWindowState> window_state,
                                          zuda::Entity<chat_app::AppState> app_state);

// The temporary toggle, then the attachment strip.
zuda::components::Div top_actions_section(const zuda::Entity<xai_chat::AIChatWindowState>& window_state,
                                          zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::new_conversation_input_section
