#pragma once

// The drawer that renames a stored conversation: the title "Conversation",
// a "Name" field holding the current name (empty for an untitled one), and
// "Cancel" and "Save".
//
// Save closes the drawer and takes the field's text as it stands (no
// trimming: an empty text stores an empty name), then:
//   1. the sidebar entry gets it and the preview list is notified, so the
//      sidebar lists it again;
//   2. the open conversation gets it, when it is that one (not notified);
//   3. the name is stored on the runtime; a failure is logged, the new name
//      stays on screen.
// Closing the drawer otherwise changes nothing.

#include <cstdint>

#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ui/components/dialog_content.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::ai_chat::xconversation {

zuda::Entity<lomira_ui::components::DrawerContent> edit_conversation_drawer_content_entity(
    std::int64_t conversation_id, const zuda::Entity<xai_chat::AIChatWindowState>& state, zuda::window::Window& window,
    zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::xconversation
