#pragma once

// The Vercel catalogue. As with xAI, the id is the value's own name; the
// display name is the short model name, which is also what requests send.
// Text in, text out, no reasoning, no web search.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <type_traits>

#include <fmt/core.h>

#include "ai/api/catalogue.h"

namespace ai::vercel {

enum class LanguageModel : std::uint8_t { VZeroOnePointFiveLarge, VZeroOnePointFiveMedium };

namespace detail {
using api::language_entry;
inline constexpr auto& kText = api::kTextModality;

// value, id, wire name, name, context window, reasoning, web search, input, output
inline constexpr api::CatalogueEntry kLanguageModels[] = {
    language_entry("VZeroOnePointFiveLarge", "VZeroOnePointFiveLarge", "v0-1.5-lg", "v0-1.5-lg",
                   512000, false, false, kText, kText),
    language_entry("VZeroOnePointFiveMedium", "VZeroOnePointFiveMedium", "v0-1.5-md", "v0-1.5-md",
                   128000, false, false, kText, kText),
};
}  // namespace detail

static_assert(std::size(detail::kLanguageModels) ==
              static_cast<std::size_t>(LanguageModel::VZeroOnePointFiveMedium) + 1);

constexpr std::span<const api::CatalogueEntry> catalogue_entries(std::type_identity<LanguageModel>) {
  return detail::kLanguageModels;
}

}  // namespace ai::vercel

template <>
struct fmt::formatter<ai::vercel::LanguageModel> : ai::api::CatalogueFormatter<ai::vercel::LanguageModel> {};
