/*
 * Turns catalogue entries into Model values and looks entries up by id. models_of runs model_of on
 * each entry and keeps the order, so an index from find_id also fits the list built from the same
 * entries.
 */
#include "ai/api/catalogue.h"

namespace ai::api {
namespace {

std::vector<Modality> list(std::span<const Modality> modalities) {
  return std::vector<Modality>(modalities.begin(), modalities.end());
}

// An empty text in an entry stands for "no description" and becomes nullopt, never an empty
// string.
std::optional<xstd::SharedString> description(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return xstd::SharedString::from_static(text);
}

}  // namespace

Model model_of(const CatalogueEntry& entry) {
  const auto text = [](std::string_view view) { return xstd::SharedString::from_static(view); };
  // The token counts and the reasoning and web search flags are read only for entries of other
  // kinds; an image entry's values for them are dropped.
  if (entry.kind == ModelKind::Image) {
    return ImageModel{
        .id = text(entry.id),
        .name = text(entry.name),
        .description = description(entry.description),
        .input_modalities = list(entry.input_modalities),
        .output_modalities = list(entry.output_modalities),
    };
  }
  return LanguageModel{
      .id = text(entry.id),
      .name = text(entry.name),
      .description = description(entry.description),
      .max_token_count = entry.max_token_count,
      .max_output_token_count = entry.max_output_token_count,
      .input_modalities = list(entry.input_modalities),
      .output_modalities = list(entry.output_modalities),
      .is_reasoning_supported = entry.is_reasoning_supported,
      .is_web_search_supported = entry.is_web_search_supported,
  };
}

std::vector<Model> models_of(std::span<const CatalogueEntry> entries) {
  std::vector<Model> models;
  models.reserve(entries.size());
  for (const CatalogueEntry& entry : entries) models.push_back(model_of(entry));
  return models;
}

// Linear search by exact match: the first of several equal ids wins, and an empty span gives
// nullopt.
std::optional<std::size_t> find_id(std::span<const CatalogueEntry> entries, std::string_view id) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].id == id) return i;
  }
  return std::nullopt;
}

xstd::Error unknown_model_id() { return xstd::Error("Matching variant not found"); }

}  // namespace ai::api
