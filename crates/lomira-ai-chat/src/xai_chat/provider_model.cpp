#include "lomira_ai_chat/xai_chat/provider_model.h"

#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace lomira_ai_chat::xai_chat {

const ai::provider::ProviderModel* provider_model_from_app_state_entity(
    const std::optional<xstd::SharedString>& provider_id, const std::optional<xstd::SharedString>& model_id,
    const zuda::Entity<chat_app::AppState>& app_state, const zuda::App& app) {
  if (!provider_id || !model_id) return nullptr;
  return app_state.read(app).provider_model_vec_entity.entity_object(
      app, [&](const ai::provider::ProviderModel& entry) {
        return entry.provider().id() == *provider_id && entry.model().id() == *model_id;
      });
}

}  // namespace lomira_ai_chat::xai_chat
