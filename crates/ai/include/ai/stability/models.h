#pragma once

// The Stability catalogue: image models only, text in. Ids are the names
// the provider's interface uses.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <type_traits>

#include <fmt/core.h>

#include "ai/api/catalogue.h"

namespace ai::stability {

enum class ImageModel : std::uint8_t { Ultra, Core, Sd3 };

namespace detail {
using api::image_entry;
inline constexpr auto& kText = api::kTextModality;

// value, id, wire name, name, input
inline constexpr api::CatalogueEntry kImageModels[] = {
    image_entry("Ultra", "ultra", "ultra", "Stable Image Ultra",  kText),
    image_entry("Core",  "core",  "core",  "Stable Image Core",   kText),
    image_entry("Sd3",   "sd3",   "sd3",   "Stable Diffusion 3.5", kText),
};
}  // namespace detail

static_assert(std::size(detail::kImageModels) == static_cast<std::size_t>(ImageModel::Sd3) + 1);

constexpr std::span<const api::CatalogueEntry> catalogue_entries(std::type_identity<ImageModel>) {
  return detail::kImageModels;
}

}  // namespace ai::stability

template <>
struct fmt::formatter<ai::stability::ImageModel> : ai::api::CatalogueFormatter<ai::stability::ImageModel> {};
