#pragma once

// The "Bookmarked messages" drawer: one card per entry of the window's
// bookmark list, in list order (bookmarked while the window is open first,
// newest first, then those read at its opening), whatever conversation the
// message belongs to.
//
// A card shows the start of the message's Markdown as written (markup such
// as "**" or an image tag stays visible), clamped to three lines with an
// ellipsis, then two buttons: "CopyMessage" copies the whole Markdown, not
// just what the card shows; "DeleteBookmarkedMessage" takes the bookmark
// away at once, without asking (xai_chat::delete_bookmarked_message). A card
// leads nowhere: clicking it does nothing. The cards are built anew on
// every draw, so a removed bookmark is gone at the next one.
//
// The drawer keeps the kit's place and size (the right edge, size 1) and
// closes by its X, Escape or the backdrop. Main thread only.

#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ui/components/dialog_content.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::ai_chat::xmessage {

// The drawer's content, made each time the drawer opens.
zuda::Entity<lomira_ui::components::DrawerContent> message_bookmark_drawer_content_entity(
    const zuda::Entity<xai_chat::AIChatWindowState>& chat_window_state, zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::xmessage
