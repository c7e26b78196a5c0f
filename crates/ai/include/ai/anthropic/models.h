/*
 * Defines the Anthropic language models as an enum beside a constant table with one row per
 * enumerator. The shared catalogue code gets at the table through an overload chosen by the enum's
 * type, and the formatter at the end plugs the same enum into fmt. Adding a model means touching
 * the enum, the table and the assertion that ties their sizes together.
 */
#pragma once

// The Anthropic catalogue. Ids are the model names sent. Every model has a
// context window of 200000 tokens, no web search, text in and text out.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <type_traits>

#include <fmt/core.h>

#include "ai/api/catalogue.h"

namespace ai::anthropic {

// The values count up from 0 in the same order as the table's rows, from ClaudeOpus45 at 0 to
// Claude3Haiku at 8.
enum class LanguageModel : std::uint8_t {
  ClaudeOpus45,
  ClaudeSonnet45,
  ClaudeHaiku45,
  ClaudeOpus41,
  ClaudeOpus4,
  ClaudeSonnet4,
  Claude37Sonnet,
  Claude35Haiku,
  Claude3Haiku,
};

namespace detail {
using api::language_entry;
inline constexpr auto& kText = api::kTextModality;

// value, id, wire name, name, context window, reasoning, web search, input, output
inline constexpr api::CatalogueEntry kLanguageModels[] = {
    language_entry("ClaudeOpus45",   "claude-opus-4-5",          "claude-opus-4-5",          "Claude Opus 4.5",   200000, true,  false, kText, kText),
    language_entry("ClaudeSonnet45", "claude-sonnet-4-5",        "claude-sonnet-4-5",        "Claude Sonnet 4.5", 200000, true,  false, kText, kText),
    language_entry("ClaudeHaiku45",  "claude-haiku-4-5",         "claude-haiku-4-5",         "Claude Haiku 4.5",  200000, true,  false, kText, kText),
    language_entry("ClaudeOpus41",   "claude-opus-4-1",          "claude-opus-4-1",          "Claude Opus 4.1",   200000, true,  false, kText, kText),
    language_entry("ClaudeOpus4",    "claude-opus-4-0",          "claude-opus-4-0",          "Claude Opus 4",     200000, true,  false, kText, kText),
    language_entry("ClaudeSonnet4",  "claude-sonnet-4-0",        "claude-sonnet-4-0",        "Claude Sonnet 4",   200000, true,  false, kText, kText),
    language_entry("Claude37Sonnet", "claude-3-7-sonnet-latest", "claude-3-7-sonnet-latest", "Claude 3.7 Sonnet", 200000, true,  false, kText, kText),
    language_entry("Claude35Haiku",  "claude-3-5-haiku-latest",  "claude-3-5-haiku-latest",  "Claude 3.5 Haiku",  200000, false, false, kText, kText),
    language_entry("Claude3Haiku",   "claude-3-haiku-20240307",  "claude-3-haiku-20240307",  "Claude 3 Haiku",    200000, false, false, kText, kText),
};
}  // namespace detail

// The last enumerator is 8, so 9 rows are required. This compares sizes and not order, and it must
// name the new last enumerator when one is appended.
static_assert(std::size(detail::kLanguageModels) == static_cast<std::size_t>(LanguageModel::Claude3Haiku) + 1);

// The argument carries just a type, which lets argument-dependent lookup find this overload from
// generic code. The span views a table with static storage, so it stays valid.
constexpr std::span<const api::CatalogueEntry> catalogue_entries(std::type_identity<LanguageModel>) {
  return detail::kLanguageModels;
}

}  // namespace ai::anthropic

template <>
struct fmt::formatter<ai::anthropic::LanguageModel> : ai::api::CatalogueFormatter<ai::anthropic::LanguageModel> {};
