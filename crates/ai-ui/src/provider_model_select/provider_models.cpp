/*
 * Keeps the listed models in an entity whose value is a shared pointer to a constant vector.
 * Replacing the list swaps that pointer, so code still holding the old one goes on reading the old
 * models unchanged.
 */
#include "ai_ui/provider_model_select/provider_models.h"

#include <utility>

#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/context.h"

namespace ai_ui::provider_model_select {

ProviderModels provider_models_entity(zuda::app::App& app) {
  return app.new_entity<ProviderModelList>([](zuda::entity::Context<ProviderModelList>&) {
    return std::make_shared<const std::vector<ai::provider::ProviderModel>>();
  });
}

ProviderModelList replace_provider_models(const ProviderModels& entity, std::vector<ai::provider::ProviderModel> models,
                                          zuda::app::App& app) {
  auto list = std::make_shared<const std::vector<ai::provider::ProviderModel>>(std::move(models));
  return entity.update(app, [&](ProviderModelList& held, zuda::entity::Context<ProviderModelList>& cx) {
    // After the swap `list` is the previous list, which goes back to the caller.
    std::swap(held, list);
    cx.notify();
    return std::move(list);
  });
}

}  // namespace ai_ui::provider_model_select
