#pragma once

// The pill floating over the bottom right of a thread's lane while the
// conversation has more than one thread: the thread's model (it opens the
// thread's settings drawer, "EditThread") and a ruby trash button that asks
// "Delete thread" first ("DeleteThread"). Both buttons share one pill shape
// and differ in colour only. The pill takes the pointer: nothing under it
// in the lane sees a press. Built anew every frame. Main thread only.

#include <cstdint>

#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ui/components/button.h"
#include "zuda/Forward.h"
#include "zuda/components/div.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element_id.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::ai_chat::threads_section::actions_section {

// The edit button's template: the kit's stateful button carrying `id`,
// faceless until hovered, in the accent colour, on the compact spacing set,
// size 1.
lomira_ui::components::Button xbutton(zuda::element::ElementId id);

// The model's name (when the thread and its model are found) and the
// MessageCog icon. Its drawer opens only while the thread is still in the
// open conversation.
zuda::element::AnyElement edit_thread_button(std::int64_t thread_id,
                                             const zuda::Entity<xai_chat::AIChatWindowState>& chat_window_state,
                                             const zuda::Entity<chat_app::AppState>& app_state, zuda::App& app);

// The trash button; confirming its dialog deletes the thread
// (xai_chat::delete_thread), which does nothing once the thread is gone.
zuda::element::AnyElement delete_thread_button(std::int64_t thread_id,
                                               const zuda::Entity<xai_chat::AIChatWindowState>& chat_window_state);

// The pill of thread `thread_id`, placed absolutely in its lane's box.
zuda::components::Div actions_section(std::int64_t thread_id,
                                      const zuda::Entity<xai_chat::AIChatWindowState>& chat_window_state,
                                      const zuda::Entity<chat_app::AppState>& app_state, zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::threads_section::actions_section
