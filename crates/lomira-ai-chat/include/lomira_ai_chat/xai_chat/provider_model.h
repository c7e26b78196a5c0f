#pragma once

// The model a thread names, among those the application offers now.

#include <optional>

#include "ai/provider/provider.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::xai_chat {

// The first entry of the application state's model list whose provider id
// and model id are byte for byte `provider_id` and `model_id`; none when
// either is absent or nothing matches. The entry lives in the list the
// application state holds: use it only while holding the application, not
// across a replacement of the list.
const ai::provider::ProviderModel* provider_model_from_app_state_entity(
    const std::optional<xstd::SharedString>& provider_id, const std::optional<xstd::SharedString>& model_id,
    const zuda::Entity<chat_app::AppState>& app_state, const zuda::App& app);

}  // namespace lomira_ai_chat::xai_chat
