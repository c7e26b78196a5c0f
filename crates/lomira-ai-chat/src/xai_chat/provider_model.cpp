/*
 * Looks up the offered model that matches a thread's chosen provider and model ids, giving null
 * when either id is unset or no entry has both.
 */
#include "lomira_ai_chat/xai_chat/provider_model.h"

#include <algorithm>
#include <vector>

#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace lomira_ai_chat::xai_chat {

const ai::provider::ProviderModel* provider_model_from_app_state_entity(
    const std::optional<xstd::SharedString>& provider_id, const std::optional<xstd::SharedString>& model_id,
    const zuda::Entity<chat_app::AppState>& app_state, const zuda::App& app) {
  if (!provider_id || !model_id) return nullptr;
  const std::vector<ai::provider::ProviderModel>& offered = *app_state.read(app).provider_model_vec_entity.read(app);
  const auto found = std::ranges::find_if(offered, [&](const ai::provider::ProviderModel& entry) {
    return entry.provider().id() == *provider_id && entry.model().id() == *model_id;
  });
  // Points into the app state's own list, so it holds only while that list is unchanged;
  // regenerate_message copies what it needs at once.
  return found == offered.end() ? nullptr : &*found;
}

}  // namespace lomira_ai_chat::xai_chat
