#pragma once

// Editing a message's texts: the "EditMessage" action opens a drawer,
// "Message", with one 15-row text area per text part of the message as it
// is at the opening, labelled "Content " and the part's position in the
// content counted from 1 (a one-text content is "Content 1"; files and links
// get no area and stay as they are).
//
// "Save" writes every area's text into its part, stores the content
// (xai_chat::save_message_texts) and closes the drawer; nothing is sent to a
// model and the replies below stay. When the message has left its thread
// meanwhile, "Save" changes nothing and the drawer stays open. Closing it
// any other way drops the edits. Main thread only.

#include <cstdint>

#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ui/components/button.h"
#include "lomira_ui/components/dialog_content.h"
#include "zuda/Forward.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::ai_chat::messages_section::actions_section {

// The action's drawer root for message `message_id` of thread `thread_id`,
// with `trigger` (the row's "EditMessage" button).
zuda::element::AnyElement edit_message_button(std::int64_t thread_id, std::int64_t message_id,
                                              const zuda::Entity<xai_chat::AIChatWindowState>& chat_window_state,
                                              lomira_ui::components::Button trigger);

// The drawer for message `message_id` of thread `thread_id`, made at each
// opening.
zuda::Entity<lomira_ui::components::DrawerContent> edit_message_drawer_content_entity(
    std::int64_t thread_id, std::int64_t message_id, const zuda::Entity<xai_chat::AIChatWindowState>& chat_window_state,
    zuda::window::Window& window, zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::messages_section::actions_section
