#pragma once

// The model picker's list: which provider models a search keeps, in which
// order, and which of them is the owner's current one.
//
//   texts.push_back(provider_model_search_text(model));  // once per listed model
//   auto hits = search_provider_models(texts, "gpt");     // at every keystroke
//   auto current = provider_model_position(models.size(), model_at, provider_id, model_id);
//
// A search keeps the models whose "<provider name> <model name>" holds the
// search text as a fuzzy subsequence (xstd/fuzzy.h, default settings: case
// ignored unless the text holds a capital), best score first; equal scores
// keep the list's order. The text is used as it is: no trimming, so a
// single space keeps every model. An empty text keeps every model in the
// list's order, each with score 0. The search reads the models' texts,
// made once for a list, so a keystroke over thousands of models costs their
// scores alone.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ai/provider/provider.h"
#include "xstd/shared_string.h"

namespace ai_ui::provider_model_select {

// `model_at(ix)`: model `ix` of a list, 0 <= ix < its count.
using ModelAt = std::function<const ai::provider::ProviderModel&(std::size_t)>;

// A model a search keeps: its position in the searched list and its score.
struct SearchHit {
  std::size_t ix = 0;
  std::int64_t score = 0;
  friend bool operator==(const SearchHit&, const SearchHit&) = default;
};

// "<provider name> <model name>", the text a search matches a model by.
std::string provider_model_search_text(const ai::provider::ProviderModel& provider_model);

// The positions in `texts` of the models the search keeps, best first.
std::vector<SearchHit> search_provider_models(std::span<const std::string> texts, std::string_view search_text);

// The position of the first of `count` models whose provider id and model
// id are byte for byte the given ones; none when either is absent or
// nothing matches.
std::optional<std::size_t> provider_model_position(std::size_t count, const ModelAt& model_at,
                                                   const std::optional<xstd::SharedString>& provider_id,
                                                   const std::optional<xstd::SharedString>& model_id);

}  // namespace ai_ui::provider_model_select
