/*
 * Flattens the models of all providers into one list, in provider order, and decides for each
 * model whether it can be chosen. It works on plain copies of the providers, not on entities,
 * which lets the refresh run it on a worker.
 */
#include "lomira_ai_chat/chat_app/compute_provider_models.h"

#include <memory>
#include <utility>
#include <variant>

#include "xlog/xlog.h"
#include "xstd/white_space.h"

namespace lomira_ai_chat::chat_app {
namespace {

using ai::provider::Member;
using ai::provider::Provider;
using ai::provider::ProviderModel;

constexpr std::string_view kComputeProviderModelsLogTarget = "lomira_ai_chat::app_state::xcompute_provider_models";

// A key made only of white space counts as no key.
bool has_api_key(const Provider& provider) {
  const auto& key = provider.api_key();
  return key && !xstd::trim_white_space(key->view()).empty();
}

}  // namespace

bool is_placeholder_model(Member member, std::string_view id) {
  switch (member) {
    case Member::Ollama: return id == "ollama";
    case Member::OpenRouter: return id == "open-router";
    case Member::LMStudio: return id == "lm-studio";
    case Member::PublicAICo: return id == "public-ai-co";
    default: return false;
  }
}

std::vector<ProviderModel> compute_provider_models(const std::vector<Provider>& providers) {
  XLOG_DEBUG_T(kComputeProviderModelsLogTarget, "compute_provider_models");
  std::vector<std::vector<ai::api::Model>> lists;
  lists.reserve(providers.size());
  std::size_t count = 0;
  // Copies each model list so the loop below can alter and move the models while the providers
  // stay unchanged. The sizes are summed for one allocation: lists of 3 and 40 reserve 43 rows.
  for (const Provider& provider : providers) count += lists.emplace_back(provider.models()).size();
  std::vector<ProviderModel> result;
  result.reserve(count);
  for (std::size_t ix = 0; ix < providers.size(); ++ix) {
    // One record for all of this provider's models: a row holds a pointer to it.
    const auto shared_provider = std::make_shared<const Provider>(providers[ix]);
    const Provider& provider = *shared_provider;
    std::vector<ai::api::Model>& models = lists[ix];
    XLOG_DEBUG_T(kComputeProviderModelsLogTarget, "provider.name={}, models.len={}", provider.name(), models.size());
    // A provider that takes no key is usable without one.
    const bool usable = has_api_key(provider) || !provider.is_api_key_configurable();
    const xstd::SharedString missing_key =
        usable ? xstd::SharedString() : ai::provider::format_provide_api_key(provider.name().view());
    for (ai::api::Model& model : models) {
      if (usable) {
        model.set_enabled_(!is_placeholder_model(provider.member(), model.id().view()));
      } else {
        model.set_enabled_(false);
        // The model stays in the list but disabled, its description replaced by the request for a
        // key.
        std::visit([&](auto& record) { record.description = missing_key; }, model);
      }
      result.emplace_back(shared_provider, std::move(model));
    }
  }
  return result;
}

}  // namespace lomira_ai_chat::chat_app
