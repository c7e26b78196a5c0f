#pragma once

// The model select of the open conversation's input: it shows and sets the
// provider and model of the conversation's single thread.
//
// A choice (provider P, model M), in one update, main thread first, then
// the database:
//   1. the sidebar's preview of the open conversation takes P, and the
//      preview list is notified (the entry shows P's icon);
//   2. the conversation's provider is written (its write lane);
//   3. the open conversation takes P; its thread `thread_id`, when listed,
//      takes P and M - its reasoning effort stays, supported or not - is
//      notified (so the trigger shows M at the next frame), and its provider
//      and model are written (the thread's lane).
// Choosing the current model does all of it again. A failed write is
// logged; memory keeps the choice.

#include <cstdint>

#include "lomira_ai_chat/xai_chat/window_state.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::ai_chat::conversation_input_section {

void choose_provider_model(xstd::SharedString provider_id, xstd::SharedString model_id, std::int64_t thread_id,
                           const zuda::Entity<xai_chat::AIChatWindowState>& window_state, zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::conversation_input_section
