#pragma once

// One entry of the sidebar's conversation list, built afresh every frame: a
// full-width list button with the provider icon, the name cut with an
// ellipsis ("Untitled" when there is none), then a ghost for a temporary
// conversation or else a star for a starred one. The entry of the open
// conversation is drawn selected; a named entry shows its name as a
// tooltip.
//
// Where each part comes from:
//   name                   the sidebar's copy of the preview
//   temporary and starred  the live preview in the window state's list
//   selected               the window state's open conversation
//
// A right press opens a menu (at least 8 rem wide):
//   "Star"/"Unstar"  closes the menu and flips the star (the sidebar sorts
//                    again at once; the flag is stored in the background)
//   "Rename"         closes the menu and opens the rename drawer
//   "Delete"         (ruby) closes the menu and opens the delete dialog
// The drawer and dialog live in the window's popper layer, so they stay
// open while the entry that opened them is rebuilt frame after frame.


#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ai_chat/xmodels/conversation_preview.h"
#include "xstd/unique_function.h"
#include "zuda/Forward.h"
#include "zuda/components/svg.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/entity.h"
#include "zuda/mouse/click_event.h"

namespace lomira_ai_chat::ai_chat {

using ConversationPreviewClick =
    xstd::UniqueFunction<void(const zuda::mouse::ClickEvent&, zuda::window::Window&, zuda::App&)>;

// The entry of `preview`, whose button carries the conversation's id as
// element id and runs `on_click` on a click.
zuda::element::AnyElement conversation_preview_button(const xmodels::ConversationPreview& preview,
                                                      zuda::components::Icon provider_icon,
                                                      const zuda::Entity<xai_chat::AIChatWindowState>& state,
                                                      ConversationPreviewClick on_click, zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat
