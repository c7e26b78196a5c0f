/*
 * Builds the text a model is searched by, ranks those texts against what was typed, and finds the
 * current model by its ids. Hits carry indices into the given texts, so a caller can map them back
 * to its own list.
 */
#include "ai_ui/provider_model_select/search.h"

#include <algorithm>
#include <string>

#include "xstd/fuzzy.h"

namespace ai_ui::provider_model_select {

using ai::provider::ProviderModel;

std::string provider_model_search_text(const ProviderModel& provider_model) {
  std::string text(provider_model.provider().name().view());
  text += ' ';
  text += provider_model.model().name().view();
  return text;
}

std::vector<SearchHit> search_provider_models(std::span<const std::string> texts, std::string_view search_text) {
  std::vector<SearchHit> hits;
  hits.reserve(texts.size());
  if (search_text.empty()) {
    for (std::size_t ix = 0; ix < texts.size(); ++ix) hits.push_back(SearchHit{.ix = ix, .score = 0});
    return hits;
  }
  xstd::fuzzy::Matcher matcher;
  for (std::size_t ix = 0; ix < texts.size(); ++ix) {
    // A text without a score is dropped; the test is on the optional, so a score of 0 would still
    // count as a hit.
    if (const auto score = matcher.score(texts[ix], search_text)) hits.push_back(SearchHit{.ix = ix, .score = *score});
  }
  // The sort is stable, so equal scores keep the order of the list.
  std::ranges::stable_sort(hits, std::ranges::greater{}, &SearchHit::score);
  return hits;
}

std::optional<std::size_t> provider_model_position(std::size_t count, const ModelAt& model_at,
                                                   const std::optional<xstd::SharedString>& provider_id,
                                                   const std::optional<xstd::SharedString>& model_id) {
  // One id alone never identifies a model.
  if (!provider_id || !model_id) return std::nullopt;
  for (std::size_t ix = 0; ix < count; ++ix) {
    const ProviderModel& entry = model_at(ix);
    if (entry.provider().id().view() == provider_id->view() && entry.model().id().view() == model_id->view()) {
      return ix;
    }
  }
  return std::nullopt;
}

}  // namespace ai_ui::provider_model_select
