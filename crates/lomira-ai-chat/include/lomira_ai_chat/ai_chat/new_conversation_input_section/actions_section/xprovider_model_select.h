#pragma once

// The model select of the new-conversation input: it shows and sets the
// provider and model of the window's transient thread, from which the new
// conversation's threads are made when it starts.
//
// A choice (provider P, model M) sets both on the transient thread and
// notifies it, so the trigger shows M at the next frame; its other
// settings, the reasoning effort among them, stay. Nothing is stored until
// the conversation starts.

#include "lomira_ai_chat/xmodels/transient_thread.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::ai_chat::new_conversation_input_section::actions_section {

void choose_provider_model(xstd::SharedString provider_id, xstd::SharedString model_id,
                           const zuda::Entity<xmodels::TransientThread>& transient_thread, zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::new_conversation_input_section::actions_section
