#pragma once

// The models on offer, in the order the pickers list them: one immutable
// list shared by every reader and replaced whole whenever the application
// computes it again, never changed in place. So a list computed on another
// thread is taken in on the main thread by swapping one pointer, however
// long it is; a reader that keeps the list keeps it as it was read; and two
// readings are the same list exactly when they are the same pointer.
//
//   ProviderModels models = provider_models_entity(app);   // empty
//   replace_provider_models(models, computed, app);        // notifies readers
//   for (const ProviderModel& model : *models.read(app)) ...
//
// The entity is main thread only, like every entity; the list it holds may
// be read on any thread.

#include <memory>
#include <vector>

#include "ai/provider/provider.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"

namespace ai_ui::provider_model_select {

// Never null.
using ProviderModelList = std::shared_ptr<const std::vector<ai::provider::ProviderModel>>;
using ProviderModels = zuda::entity::Entity<ProviderModelList>;

// A new entity holding an empty list.
ProviderModels provider_models_entity(zuda::app::App& app);

// Puts `models` in place of the list `entity` holds and notifies it, so that
// whatever read the old list reads the new one. Returns the old list, for
// the caller to release where it costs nothing.
ProviderModelList replace_provider_models(const ProviderModels& entity, std::vector<ai::provider::ProviderModel> models,
                                          zuda::app::App& app);

}  // namespace ai_ui::provider_model_select
