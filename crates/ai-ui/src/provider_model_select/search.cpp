#include "ai_ui/provider_model_select/search.h"

#include <string>
#include <utility>

#include "xstd/fuzzy.h"

namespace ai_ui::provider_model_select {

using ai::provider::ProviderModel;

std::vector<ProviderModel> provider_models_from_search_text(std::span<const ProviderModel> provider_models,
                                                            std::string_view search_text) {
  if (search_text.empty()) return {provider_models.begin(), provider_models.end()};
  xstd::fuzzy::Matcher matcher;
  std::vector<ProviderModel> kept;
  kept.reserve(provider_models.size());
  std::string candidate;
  for (const ProviderModel& entry : provider_models) {
    candidate.assign(entry.provider().name().view());
    candidate += ' ';
    candidate += entry.model().name().view();
    if (const auto score = matcher.score(candidate, search_text)) {
      kept.push_back(ProviderModel(entry).set_priority(*score));
    }
  }
  ai::provider::sort_by_priority(kept);
  return kept;
}

std::optional<std::size_t> provider_model_position(std::span<const ProviderModel> provider_models,
                                                   const std::optional<xstd::SharedString>& provider_id,
                                                   const std::optional<xstd::SharedString>& model_id) {
  if (!provider_id || !model_id) return std::nullopt;
  for (std::size_t ix = 0; ix < provider_models.size(); ++ix) {
    const ProviderModel& entry = provider_models[ix];
    if (entry.provider().id().view() == provider_id->view() && entry.model().id().view() == model_id->view()) {
      return ix;
    }
  }
  return std::nullopt;
}

}  // namespace ai_ui::provider_model_select
