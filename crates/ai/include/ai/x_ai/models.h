#pragma once

// The xAI catalogue: its language models, then its image model. Unlike the
// other catalogues, a language model's id is the value's own name ("Grok4"),
// while the JSON form sends the provider's model name ("grok-4"). No model
// searches the web.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <type_traits>

#include <fmt/core.h>

#include "ai/api/catalogue.h"

namespace ai::x_ai {

enum class LanguageModel : std::uint8_t {
  GrokCodeFast1,
  Grok4,
  Grok3,
  Grok3Fast,
  Grok3Mini,
  Grok3MiniFast,
  Grok2Vision,
};

enum class ImageModel : std::uint8_t { Grok2Image };

namespace detail {
using api::image_entry;
using api::language_entry;
inline constexpr auto& kText = api::kTextModality;
inline constexpr auto& kImage = api::kImageModality;
inline constexpr auto& kBoth = api::kTextAndImageModalities;

// value, id, wire name, name, context window, reasoning, web search, input, output
inline constexpr api::CatalogueEntry kLanguageModels[] = {
    language_entry("GrokCodeFast1", "GrokCodeFast1", "grok-code-fast-1", "Grok Code Fast 1", 256000, true,  false, kText, kText),
    language_entry("Grok4",         "Grok4",         "grok-4",           "Grok 4",           256000, true,  false, kBoth, kText),
    language_entry("Grok3",         "Grok3",         "grok-3",           "Grok 3",           131072, false, false, kText, kText),
    language_entry("Grok3Fast",     "Grok3Fast",     "grok-3-fast",      "Grok 3 Fast",      131072, false, false, kText, kText),
    language_entry("Grok3Mini",     "Grok3Mini",     "grok-3-mini",      "Grok 3 Mini",      131072, true,  false, kText, kText),
    language_entry("Grok3MiniFast", "Grok3MiniFast", "grok-3-mini-fast", "Grok 3 Mini Fast", 131072, true,  false, kText, kText),
    language_entry("Grok2Vision",   "Grok2Vision",   "grok-2-vision",    "Grok 2 Vision",    8192,   false, false, kBoth, kImage),
};

// value, id, wire name, name, input
inline constexpr api::CatalogueEntry kImageModels[] = {
    image_entry("Grok2Image", "grok-2-image-1212", "grok-2-image-1212", "Grok 2 Image", kText),
};
}  // namespace detail

static_assert(std::size(detail::kLanguageModels) == static_cast<std::size_t>(LanguageModel::Grok2Vision) + 1);
static_assert(std::size(detail::kImageModels) == static_cast<std::size_t>(ImageModel::Grok2Image) + 1);

constexpr std::span<const api::CatalogueEntry> catalogue_entries(std::type_identity<LanguageModel>) {
  return detail::kLanguageModels;
}
constexpr std::span<const api::CatalogueEntry> catalogue_entries(std::type_identity<ImageModel>) {
  return detail::kImageModels;
}

}  // namespace ai::x_ai

template <>
struct fmt::formatter<ai::x_ai::LanguageModel> : ai::api::CatalogueFormatter<ai::x_ai::LanguageModel> {};
template <>
struct fmt::formatter<ai::x_ai::ImageModel> : ai::api::CatalogueFormatter<ai::x_ai::ImageModel> {};
