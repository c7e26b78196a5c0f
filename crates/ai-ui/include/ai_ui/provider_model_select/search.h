#pragma once

// The model picker's list: which provider models a search keeps, in which
// order, and which of them is the owner's current one.
//
//   auto shown = provider_models_from_search_text(models, "gpt");
//   auto focused = provider_model_position(shown, provider_id, model_id);
//
// A search keeps the models whose "<provider name> <model name>" holds the
// search text as a fuzzy subsequence (xstd/fuzzy.h, default settings: case
// ignored unless the text holds a capital), best score first; equal scores
// keep the list's order. The text is used as it is: no trimming, so a
// single space keeps every model. An empty text keeps every model in the
// list's order. The models are copies; the given list is not changed.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ai/provider/provider.h"
#include "xstd/shared_string.h"

namespace ai_ui::provider_model_select {

std::vector<ai::provider::ProviderModel> provider_models_from_search_text(
    std::span<const ai::provider::ProviderModel> provider_models, std::string_view search_text);

// The position of the first model whose provider id and model id are byte
// for byte the given ones; none when either is absent or nothing matches.
std::optional<std::size_t> provider_model_position(std::span<const ai::provider::ProviderModel> provider_models,
                                                   const std::optional<xstd::SharedString>& provider_id,
                                                   const std::optional<xstd::SharedString>& model_id);

}  // namespace ai_ui::provider_model_select
