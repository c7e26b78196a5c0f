#pragma once

// The flat list every model picker offers: every model of every provider of
// the application state, in provider order and then in each provider's own
// order, each marked selectable or not. Nothing is sorted or filtered out.
//
// A model is selectable when its provider has a key (a blank one is no key)
// or needs none, unless it is its provider's placeholder (the stand-in a
// provider lists until it has its real models: Ollama's "ollama",
// OpenRouter's "open-router", LM Studio's "lm-studio", PublicAI.co's
// "public-ai-co"), which keeps its own description. A model whose provider
// lacks a key says why: "Provide your <name> API key in settings to continue".
// Whatever the model's own enabled flag was plays no part.
//
// Pure apart from debug logging. Over the entities: main thread; over
// provider values: any thread (the application computes on the runtime).

#include <string_view>
#include <vector>

#include "ai/provider/provider.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::chat_app {

std::vector<ai::provider::ProviderModel> compute_provider_models(const zuda::Entity<AppState>& app_state,
                                                                 const zuda::App& app);

// The same over provider values, in list order.
std::vector<ai::provider::ProviderModel> compute_provider_models(const std::vector<ai::provider::Provider>& providers);

// Whether `id` is the placeholder model of `member`.
bool is_placeholder_model(ai::provider::Member member, std::string_view id);

}  // namespace lomira_ai_chat::chat_app
