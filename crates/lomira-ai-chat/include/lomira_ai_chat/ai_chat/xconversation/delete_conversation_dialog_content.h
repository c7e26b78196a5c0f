#pragma once

// The dialog that asks before a stored conversation is deleted: "Delete
// conversation", "Are you sure you want to delete the conversation?",
// "Cancel" and "Delete" (ruby), 400 px wide.
//
// Delete closes the dialog, shows the new-conversation section (whichever
// conversation it was: the open one cannot stay on screen, and another
// one's deletion lands on the same page), puts the conversation input back
// in its first shape, and deletes the conversation (its sidebar entry at
// once, its rows on the runtime; xai_chat/conversation_operations.h).

#include <cstdint>

#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ui/components/dialog_content.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::ai_chat::xconversation {

zuda::Entity<lomira_ui::components::DialogContent> delete_conversation_dialog_content_entity(
    std::int64_t conversation_id, const zuda::Entity<xai_chat::AIChatWindowState>& state, zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::xconversation
