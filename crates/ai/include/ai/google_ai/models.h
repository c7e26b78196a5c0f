/*
 * Ties each Gemini model's enumerator to a row of compile-time facts: id, wire name, display name,
 * context window, abilities and modalities. Generic catalogue code reaches the rows through
 * catalogue_entries, picked by the enum's type, and formatting of a Model goes through the shared
 * CatalogueFormatter. Enumerators and rows are two parallel lists, so a new model needs an entry
 * at the same position in both.
 */
#pragma once

// The Google AI catalogue. Ids are the model names sent. All are language
// models that take text and images; the last three also produce images,
// through the same chat interface.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <type_traits>

#include <fmt/core.h>

#include "ai/api/catalogue.h"

namespace ai::google_ai {

enum class Model : std::uint8_t {
  Gemini3ProPreview,
  Gemini25Pro,
  Gemini25Flash,
  Gemini20Flash,
  Gemini20FlashLite,
  Gemini3ProImagePreview,
  Gemini25FlashImage,
  // The size check below names this last enumerator, so a model added after it must take its place
  // there.
  Gemini20FlashImageGeneration,
};

namespace detail {
using api::language_entry;
// References, so the rows name the shared api objects without copying them.
inline constexpr auto& kText = api::kTextModality;
inline constexpr auto& kBoth = api::kTextAndImageModalities;

// value, id, wire name, name, context window, reasoning, web search, input, output
inline constexpr api::CatalogueEntry kModels[] = {
    language_entry("Gemini3ProPreview", "gemini-3-pro-preview", "gemini-3-pro-preview", "Gemini 3 Pro Preview",
                   1048576, true, true, kBoth, kText),
    language_entry("Gemini25Pro", "gemini-2.5-pro", "gemini-2.5-pro", "Gemini 2.5 Pro",
                   1048576, true, true, kBoth, kText),
    language_entry("Gemini25Flash", "gemini-2.5-flash", "gemini-2.5-flash", "Gemini 2.5 Flash",
                   1048576, true, true, kBoth, kText),
    language_entry("Gemini20Flash", "gemini-2.0-flash", "gemini-2.0-flash", "Gemini 2.0 Flash",
                   1048576, false, true, kBoth, kText),
    language_entry("Gemini20FlashLite", "gemini-2.0-flash-lite", "gemini-2.0-flash-lite", "Gemini 2.0 Flash-Lite",
                   1048576, false, true, kBoth, kText),
    language_entry("Gemini3ProImagePreview", "gemini-3-pro-image-preview", "gemini-3-pro-image-preview",
                   "Gemini 3 Pro Image Preview", 65536, false, false, kBoth, kBoth),
    language_entry("Gemini25FlashImage", "gemini-2.5-flash-image", "gemini-2.5-flash-image",
                   "Gemini 2.5 Flash Image", 0, false, false, kBoth, kBoth),
    language_entry("Gemini20FlashImageGeneration", "gemini-2.0-flash-preview-image-generation",
                   "gemini-2.0-flash-preview-image-generation", "Gemini 2.0 Flash Preview Image Generation",
                   0, false, false, kBoth, kBoth),
};
}  // namespace detail

// Enumerators count from 0, so the last is 7 and the table needs 8 rows. Only the count is
// compared, not the order.
static_assert(std::size(detail::kModels) == static_cast<std::size_t>(Model::Gemini20FlashImageGeneration) + 1);

// The argument carries only a type, which lets argument-dependent lookup find this overload from
// Model's namespace. The span views static storage and stays valid throughout the program.
constexpr std::span<const api::CatalogueEntry> catalogue_entries(std::type_identity<Model>) { return detail::kModels; }

}  // namespace ai::google_ai

template <>
struct fmt::formatter<ai::google_ai::Model> : ai::api::CatalogueFormatter<ai::google_ai::Model> {};
