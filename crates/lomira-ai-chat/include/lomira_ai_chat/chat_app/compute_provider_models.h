#pragma once

// The flat list every model picker offers: every model of the providers
// given, in provider order and then in each provider's own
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
// Pure apart from debug logging; any thread (the application computes it on
// the runtime, provider_models_refresh.h).

#include <string_view>
#include <vector>

#include "ai/provider/provider.h"

namespace lomira_ai_chat::chat_app {

std::vector<ai::provider::ProviderModel> compute_provider_models(const std::vector<ai::provider::Provider>& providers);

// Whether `id` is the placeholder model of `member`.
bool is_placeholder_model(ai::provider::Member member, std::string_view id);

}  // namespace lomira_ai_chat::chat_app
