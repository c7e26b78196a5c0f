#pragma once

// The settings drawer of a new conversation's thread (the window state's
// transient thread): the content its input's drawer root ("EditThread")
// builds each time it opens.
//
// The same rows as the stored thread's drawer (edit_thread_drawer_content.h)
// without the X: it closes by Escape or the backdrop. Its changes stay in
// the transient thread, in memory; the conversation's first send stores
// them with the new thread.

#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ui/components/dialog_content.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::ai_chat::xthread::edit_thread {

zuda::Entity<lomira_ui::components::DrawerContent> edit_transient_thread_drawer_content_entity(
    const zuda::Entity<xai_chat::AIChatWindowState>& window_state, const zuda::Entity<chat_app::AppState>& app_state,
    zuda::Window& window, zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::xthread::edit_thread
