#pragma once

// The buttons of the open conversation's input. They act on the stored
// conversation and its thread and store each change (the write lanes keep
// a thread's or a conversation's writes in order, so quick clicks leave
// the last value chosen).
//
//   top row     "TemporaryConversationButton", the attachment strip
//   bottom row  with exactly one thread: the model select, "EditThread",
//               "Reasoning"; always: "QuickPrompt", "WebSearch"; then "Send"
//
// A toggle stores the negation of the flag it showed when the row was
// built (not of the conversation's flag at the click); the stored-record
// operation notifies the sidebar's list, which redraws the window.

#include <cstdint>

#include "headless/text_area/text_area.h"
#include "headless/popper/popper_root.h"
#include "lomira_ai_chat/ai_chat/conversation_input_section/provider_model_select.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ai_chat/xmodels/thread.h"
#include "lomira_ui/components/button.h"
#include "lomira_ui/components/dialog_content.h"
#include "zuda/Forward.h"
#include "zuda/components/div.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::ai_chat::conversation_input_section {

// The reasoning click: the thread takes the next level, is notified, and
// its settings are written (xai_chat::update_thread).
void cycle_thread_reasoning_effort(const zuda::Entity<xmodels::Thread>& thread,
                                   const zuda::Entity<xai_chat::AIChatWindowState>& window_state, zuda::App& app);

lomira_ui::components::Button web_search_button(const zuda::Entity<xai_chat::AIChatWindowState>& window_state,
                                                const zuda::App& app);
lomira_ui::components::Button temporary_conversation_button(
    const zuda::Entity<xai_chat::AIChatWindowState>& window_state, const zuda::App& app);
lomira_ui::components::Button reasoning_button(const zuda::Entity<xmodels::Thread>& thread,
                                               const zuda::Entity<xai_chat::AIChatWindowState>& window_state,
                                               const zuda::Entity<chat_app::AppState>& app_state,
                                               const zuda::App& app);
// Sends to every thread, as enter in the input does.
lomira_ui::components::Button send_button(zuda::Entity<headless::text_area::TextArea> text_area,
                                          zuda::Entity<xai_chat::AIChatWindowState> window_state,
                                          zuda::Entity<chat_app::AppState> app_state);

zuda::components::Div top_actions_section(const zuda::Entity<xai_chat::AIChatWindowState>& window_state,
                                          zuda::App& app);

// "EditThread": the settings drawer of thread `thread_id`, opened only
// while a stored conversation is open and holds it.
headless::popper::PopperRoot<lomira_ui::components::DrawerContent> edit_thread_button(
    std::int64_t thread_id, zuda::Entity<xai_chat::AIChatWindowState> window_state,
    zuda::Entity<chat_app::AppState> app_state);

// The bottom row's actions, without send (see above); with one thread the
// select is given that thread's id.
zuda::components::Div actions_section(const zuda::Entity<ProviderModelSelect>& provider_model_select,
                                      const zuda::Entity<headless::text_area::TextArea>& text_area,
                                      const zuda::Entity<xai_chat::AIChatWindowState>& window_state,
                                      const zuda::Entity<chat_app::AppState>& app_state, zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::conversation_input_section
