#pragma once

// The built-in model catalogues: the models that ship with the program for
// the providers whose model list is fixed.
//
// A provider's catalogue is an enumeration with one constant table beside it,
// one CatalogueEntry per value in declaration order, found by argument-
// dependent lookup the way JSON declarations are:
//
//   namespace ai::anthropic {
//   enum class LanguageModel : std::uint8_t { ClaudeOpus45, … };
//   inline constexpr api::CatalogueEntry kLanguageModels[] = {{…}, …};
//   constexpr std::span<const api::CatalogueEntry> catalogue_entries(std::type_identity<LanguageModel>) {
//     return kLanguageModels;
//   }
//   }
//
// Each value has three texts:
//   id          its text form: the Model's id, what a thread stores and what
//               model_from_id parses back (exactly, case-sensitively); "{}"
//   wire_name   its JSON form: the model name sent to the provider
//               (catalogue_json.h); mostly the id, but not always
//   value_name  its name in code: the debug form, "{:?}"
// plus the display name and the values its Model carries. Every call builds
// fresh Model records; nothing is cached.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "ai/api/model.h"
#include "xstd/error.h"

namespace ai::api {

enum class ModelKind : std::uint8_t { Language, Image };

// The modality lists a catalogue row can name.
inline constexpr Modality kTextModality[] = {Modality::Text};
inline constexpr Modality kImageModality[] = {Modality::Image};
inline constexpr Modality kTextAndImageModalities[] = {Modality::Text, Modality::Image};

struct CatalogueEntry {
  std::string_view value_name;
  std::string_view id;
  std::string_view wire_name;
  std::string_view name;
  ModelKind kind = ModelKind::Language;
  std::span<const Modality> input_modalities;
  std::span<const Modality> output_modalities;
  // The language kind's values; an image row leaves them alone.
  std::uint64_t max_token_count = 0;
  std::uint64_t max_output_token_count = 0;
  bool is_reasoning_supported = false;
  bool is_web_search_supported = false;
  // Empty for none.
  std::string_view description = {};
};

// A language row, in the order of the catalogue tables' columns.
constexpr CatalogueEntry language_entry(std::string_view value_name, std::string_view id, std::string_view wire_name,
                                        std::string_view name, std::uint64_t max_token_count,
                                        bool is_reasoning_supported, bool is_web_search_supported,
                                        std::span<const Modality> input_modalities,
                                        std::span<const Modality> output_modalities) {
  return CatalogueEntry{
      .value_name = value_name,
      .id = id,
      .wire_name = wire_name,
      .name = name,
      .kind = ModelKind::Language,
      .input_modalities = input_modalities,
      .output_modalities = output_modalities,
      .max_token_count = max_token_count,
      .is_reasoning_supported = is_reasoning_supported,
      .is_web_search_supported = is_web_search_supported,
  };
}

// An image row: image models produce images.
constexpr CatalogueEntry image_entry(std::string_view value_name, std::string_view id, std::string_view wire_name,
                                     std::string_view name, std::span<const Modality> input_modalities) {
  return CatalogueEntry{
      .value_name = value_name,
      .id = id,
      .wire_name = wire_name,
      .name = name,
      .kind = ModelKind::Image,
      .input_modalities = input_modalities,
      .output_modalities = kImageModality,
  };
}

// The Model of a row: its texts, values and modalities; no top-k, not enabled.
Model model_of(const CatalogueEntry& entry);
std::vector<Model> models_of(std::span<const CatalogueEntry> entries);

// The position of the row whose id is exactly `id`; none when there is none.
std::optional<std::size_t> find_id(std::span<const CatalogueEntry> entries, std::string_view id);
// What parsing an unknown id fails with: "Matching variant not found".
xstd::Error unknown_model_id();

template <typename E>
concept Catalogued = std::is_enum_v<E> && requires {
  { catalogue_entries(std::type_identity<E>{}) } -> std::same_as<std::span<const CatalogueEntry>>;
};

template <Catalogued E>
constexpr std::span<const CatalogueEntry> catalogue_entries_of() {
  return catalogue_entries(std::type_identity<E>{});
}

template <Catalogued E>
constexpr const CatalogueEntry& catalogue_entry(E value) {
  return catalogue_entries_of<E>()[static_cast<std::size_t>(value)];
}

// The text form.
template <Catalogued E>
constexpr std::string_view model_id(E value) {
  return catalogue_entry(value).id;
}

// The value whose text form is exactly `id`.
template <Catalogued E>
xstd::Result<E> model_from_id(std::string_view id) {
  const auto index = find_id(catalogue_entries_of<E>(), id);
  if (!index) return std::unexpected(unknown_model_id());
  return static_cast<E>(*index);
}

// Every value, in declaration order.
template <Catalogued E>
constexpr auto catalogue_values() {
  constexpr std::size_t size = catalogue_entries_of<E>().size();
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<E, size>{static_cast<E>(I)...};
  }(std::make_index_sequence<size>{});
}

template <Catalogued E>
Model to_model(E value) {
  return model_of(catalogue_entry(value));
}

// The whole catalogue of E, in declaration order.
template <Catalogued E>
std::vector<Model> catalogue_models() {
  return models_of(catalogue_entries_of<E>());
}

// "{}" writes the id, "{:?}" the value's name. Each catalogue enumeration
// declares its formatter as one line deriving from this.
template <Catalogued E>
struct CatalogueFormatter {
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == '?') {
      debug_ = true;
      ++it;
    }
    return it;
  }
  auto format(E value, fmt::format_context& ctx) const {
    const CatalogueEntry& entry = catalogue_entry(value);
    return fmt::format_to(ctx.out(), "{}", debug_ ? entry.value_name : entry.id);
  }

 private:
  bool debug_ = false;
};

}  // namespace ai::api
