#pragma once

// AppState: the application's state entity. Here only the part the chat
// records read: the models on offer, one entity per model of every
// provider, in the order the pickers list them. The application state
// rebuilds the list when the providers or their models change.

#include "ai/provider/provider.h"
#include "zuda/model/vec_entity.h"

namespace lomira_ai_chat::chat_app {

struct AppState {
  zuda::model::VecEntity<ai::provider::ProviderModel> provider_model_vec_entity;
};

}  // namespace lomira_ai_chat::chat_app
