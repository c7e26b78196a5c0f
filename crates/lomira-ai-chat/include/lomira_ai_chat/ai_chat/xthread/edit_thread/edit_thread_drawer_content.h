#pragma once

// The settings drawer of a stored thread: the content a drawer root
// ("EditThread") builds each time it opens.
//
//   drawer_root("EditThread")
//       .set_popper_trigger(settings_button)
//       .on_popper_content([=](Window& window, App& app) {
//         return std::optional(edit_thread_drawer_content_entity(thread, preview, state.read(app).write_lanes,
//                                                                app_state, window, app));
//       })
//
// Top to bottom: "Thread" with the X that closes it, the model, "Reasoning
// effort", "Message context limit", "Output token limit", "System prompt",
// then the temperature, presence penalty, frequency penalty and top P
// sliders. Every change applies at once, there is no Save: a chosen value
// (a select, a slider) is written to the thread's row when it is chosen;
// the two text inputs write the row when they lose the focus, and the
// drawer writes it once more when it closes (by Escape, the backdrop or the
// X), so text typed last is never lost. A model choice also gives the
// conversation's sidebar entry (`preview`, when given) and row the provider.
// Every write goes through the window's write lanes (`write_lanes`), in the
// thread's lane.
//
// The inputs and sliders are made once per opening from the thread's
// values; the selects are built on every draw. The drawer holds the thread,
// the application state and its controls until it closes.

#include <cstdint>
#include <optional>

#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/chat_db/write_lanes.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ai_chat/xmodels/conversation_preview.h"
#include "lomira_ai_chat/xmodels/thread.h"
#include "lomira_ui/components/dialog_content.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::ai_chat::xthread::edit_thread {

zuda::Entity<lomira_ui::components::DrawerContent> edit_thread_drawer_content_entity(
    const zuda::Entity<xmodels::Thread>& thread,
    const std::optional<zuda::Entity<xmodels::ConversationPreview>>& preview, const chat_db::WriteLanes& write_lanes,
    const zuda::Entity<chat_app::AppState>& app_state, zuda::Window& window, zuda::App& app);

// The drawer of thread `thread_id` of the window's open conversation, as the
// thread is at the opening, with the conversation's sidebar entry when it
// has one. None while no stored conversation is open or the open one no
// longer holds the thread (a button drawn earlier may outlive it). What a
// thread's "EditThread" builds when it opens.
std::optional<zuda::Entity<lomira_ui::components::DrawerContent>> open_conversation_thread_drawer_content_entity(
    std::int64_t thread_id, const zuda::Entity<xai_chat::AIChatWindowState>& window_state,
    const zuda::Entity<chat_app::AppState>& app_state, zuda::Window& window, zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::xthread::edit_thread
