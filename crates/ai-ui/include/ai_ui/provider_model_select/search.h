#pragma once

// The model picker's list: which provider models a search keeps, in which
// order, and which of them is the owner's current one.
//
//   auto hits = search_provider_models(models.size(), model_at, "gpt");
//   auto focused = provider_model_position(hits.size(), shown_at, provider_id, model_id);
//
// A search keeps the models whose "<provider name> <model name>" holds the
// search text as a fuzzy subsequence (xstd/fuzzy.h, default settings: case
// ignored unless the text holds a capital), best score first; equal scores
// keep the list's order. The text is used as it is: no trimming, so a
// single space keeps every model. An empty text keeps every model in the
// list's order, each with score 0. The models are read in place through
// `model_at(ix)`, never copied: a keystroke over thousands of models costs
// their scores alone.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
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

std::vector<SearchHit> search_provider_models(std::size_t count, const ModelAt& model_at, std::string_view search_text);

// The position of the first of `count` models whose provider id and model
// id are byte for byte the given ones; none when either is absent or
// nothing matches.
std::optional<std::size_t> provider_model_position(std::size_t count, const ModelAt& model_at,
                                                   const std::optional<xstd::SharedString>& provider_id,
                                                   const std::optional<xstd::SharedString>& model_id);

}  // namespace ai_ui::provider_model_select
