/*
 * Describes each model twice, as an enumerator that code passes around and as a constant table row
 * holding its texts, limits and abilities. The rows stand in enumerator order, and compile-time
 * checks tie each table's length to its enum. Generic catalogue code reaches a table through the
 * catalogue_entries overload picked by the enum's type, and the formatters at the end take their
 * behaviour from the shared catalogue formatter. Adding a model therefore means changing the enum
 * and its table together, at the same position.
 */
#pragma once

// The OpenAI catalogue: its language models, then its image models. Ids are
// the model names sent. Text form, parsing, JSON and debug forms: see
// ai/api/catalogue.h and ai/api/catalogue_json.h.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <type_traits>

#include <fmt/core.h>

#include "ai/api/catalogue.h"

namespace ai::open_ai {

// The enumerators have no explicit values, so they count up from 0 in the order written:
// FivePointOne is 0 and O1 is 19. Inserting one in the middle shifts the number of every later
// one, so its table row has to go in at the same place.
enum class LanguageModel : std::uint8_t {
  FivePointOne,
  FivePointOneChat,
  FivePointOneCodex,
  FivePointOneCodexMini,
  Five,
  FiveChat,
  FiveMini,
  FiveNano,
  FourPointOne,
  FourPointOneMini,
  FourPointOneNano,
  Four,
  FourTurbo,
  FourOmni,
  FourOmniMini,
  ThreePointFiveTurbo,
  O4Mini,
  O3Mini,
  O3,
  O1,
};

// GptImage1 is 0, so a value-initialised ImageModel, such as the default of Request_::model in the
// image request, is GptImage1. Putting another enumerator first would change that default.
enum class ImageModel : std::uint8_t { GptImage1, DallE3, DallE2 };

namespace detail {
using api::language_entry;
using api::image_entry;
// References to the shared modality constants, not copies; the short names keep the table rows
// narrow.
inline constexpr auto& kText = api::kTextModality;
inline constexpr auto& kBoth = api::kTextAndImageModalities;

// value, id, wire name, name, context window, reasoning, web search, input, output
inline constexpr api::CatalogueEntry kLanguageModels[] = {
    language_entry("FivePointOne",          "gpt-5.1",             "gpt-5.1",             "GPT-5.1",            400000,  true,  true,  kBoth, kBoth),
    language_entry("FivePointOneChat",      "gpt-5.1-chat-latest", "gpt-5.1-chat-latest", "GPT-5.1 Chat",       400000,  true,  true,  kBoth, kBoth),
    language_entry("FivePointOneCodex",     "gpt-5.1-codex",       "gpt-5.1-codex",       "GPT-5.1 Codex",      400000,  true,  false, kBoth, kBoth),
    language_entry("FivePointOneCodexMini", "gpt-5.1-codex-mini",  "gpt-5.1-codex-mini",  "GPT-5.1 Codex mini", 400000,  true,  false, kBoth, kBoth),
    language_entry("Five",                  "gpt-5",               "gpt-5",               "GPT-5",              272000,  true,  false, kBoth, kBoth),
    language_entry("FiveChat",              "gpt-5-chat-latest",   "gpt-5-chat-latest",   "GPT-5 Chat",         272000,  true,  true,  kBoth, kBoth),
    language_entry("FiveMini",              "gpt-5-mini",          "gpt-5-mini",          "GPT-5 mini",         272000,  true,  true,  kBoth, kBoth),
    language_entry("FiveNano",              "gpt-5-nano",          "gpt-5-nano",          "GPT-5 nano",         272000,  true,  true,  kBoth, kBoth),
    language_entry("FourPointOne",          "gpt-4.1",             "gpt-4.1",             "GPT-4.1",            1047576, false, true,  kBoth, kBoth),
    language_entry("FourPointOneMini",      "gpt-4.1-mini",        "gpt-4.1-mini",        "GPT-4.1 mini",       1047576, false, true,  kBoth, kBoth),
    language_entry("FourPointOneNano",      "gpt-4.1-nano",        "gpt-4.1-nano",        "GPT-4.1 nano",       1047576, false, true,  kBoth, kBoth),
    language_entry("Four",                  "gpt-4",               "gpt-4",               "GPT-4",              8192,    false, false, kText, kText),
    language_entry("FourTurbo",             "gpt-4-turbo",         "gpt-4-turbo",         "GPT-4 turbo",        128000,  false, false, kText, kText),
    language_entry("FourOmni",              "gpt-4o",              "gpt-4o",              "GPT-4o",             128000,  false, false, kText, kText),
    language_entry("FourOmniMini",          "gpt-4o-mini",         "gpt-4o-mini",         "GPT-4o mini",        128000,  false, false, kText, kText),
    language_entry("ThreePointFiveTurbo",   "gpt-3.5-turbo",       "gpt-3.5-turbo",       "GPT-3.5 turbo",      16385,   false, false, kText, kText),
    language_entry("O4Mini",                "o4-mini",             "o4-mini",             "o4-mini",            200000,  true,  false, kText, kText),
    language_entry("O3Mini",                "o3-mini",             "o3-mini",             "o3-mini",            200000,  true,  false, kText, kText),
    language_entry("O3",                    "o3",                  "o3",                  "o3",                 200000,  true,  false, kText, kText),
    language_entry("O1",                    "o1",                  "o1",                  "o1",                 200000,  true,  false, kText, kText),
};

// value, id, wire name, name, input
inline constexpr api::CatalogueEntry kImageModels[] = {
    image_entry("GptImage1", "gpt-image-1", "gpt-image-1", "GPT Image 1", kBoth),
    image_entry("DallE3",    "dall-e-3",    "dall-e-3",    "DALL-E 3",    kText),
    image_entry("DallE2",    "dall-e-2",    "dall-e-2",    "DALL-E 2",    kText),
};
}  // namespace detail

// O1 is the last enumerator, so its value plus one is the count: 19 + 1 = 20 rows. A model
// appended after O1 must replace it here. Only the lengths are compared, so two swapped rows still
// compile.
static_assert(std::size(detail::kLanguageModels) == static_cast<std::size_t>(LanguageModel::O1) + 1);
// The same check for images, with DallE2 as the last enumerator: 2 + 1 = 3 rows.
static_assert(std::size(detail::kImageModels) == static_cast<std::size_t>(ImageModel::DallE2) + 1);

// The unnamed argument carries only a type. Argument-dependent lookup finds this overload from
// other namespaces because LanguageModel, the template argument of type_identity, belongs to
// ai::open_ai; it has to stay in that namespace. The span views a table with static storage, so it
// never dangles.
constexpr std::span<const api::CatalogueEntry> catalogue_entries(std::type_identity<LanguageModel>) {
  return detail::kLanguageModels;
}
constexpr std::span<const api::CatalogueEntry> catalogue_entries(std::type_identity<ImageModel>) {
  return detail::kImageModels;
}

}  // namespace ai::open_ai

// Specialisations of fmt::formatter cannot be declared inside ai::open_ai, so they follow its
// closing brace.
template <>
struct fmt::formatter<ai::open_ai::LanguageModel> : ai::api::CatalogueFormatter<ai::open_ai::LanguageModel> {};
template <>
struct fmt::formatter<ai::open_ai::ImageModel> : ai::api::CatalogueFormatter<ai::open_ai::ImageModel> {};
