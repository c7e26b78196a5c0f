#pragma once

// The model select of the new-conversation input: it shows and sets the
// provider and model of the window's transient thread, from which the new
// conversation's threads are made when it starts.
//
// A choice (provider P, model M) sets both on the transient thread and
// notifies it, so the trigger shows M at the next frame; its other
// settings, the reasoning effort among them, stay. Nothing is stored until
// the conversation starts.
//
// The select is made again at every render of the input, from the
// transient thread as it is then: a kit select root "ProviderModelSelect"
// opening above its trigger (a tab stop, index 10), which shows the chosen
// model among the application's, or nothing before a choice. Each opening
// makes a new list (ai_ui's picker).

#include "ai_ui/provider_model_select/content.h"
#include "headless/popper/popper_root.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ai_chat/xmodels/transient_thread.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::ai_chat::new_conversation_input_section::actions_section {

headless::popper::PopperRoot<ai_ui::provider_model_select::Content> provider_model_select(
    const zuda::Entity<xai_chat::AIChatWindowState>& window_state, const zuda::Entity<chat_app::AppState>& app_state,
    zuda::App& app);

// A choice in the list, as above.
void choose_provider_model(xstd::SharedString provider_id, xstd::SharedString model_id,
                           const zuda::Entity<xmodels::TransientThread>& transient_thread, zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::new_conversation_input_section::actions_section
