#pragma once

// The two badge rows a model's entry in the picker shows after its name:
//   modalities  what it takes, an arrow, what it gives: one icon per
//               modality (Text for text, Image otherwise), nothing at all
//               for a model without modalities;
//   features    the Reasoning icon for a model that reasons, else nothing.
// Icons take the current text size.

#include <span>
#include <vector>

#include "ai/api/model.h"
#include "ai_icons/icon.h"
#include "zuda/components/div.h"
#include "zuda/element/any_element.h"

namespace ai_ui::provider_model_select {

// The modality row's icons, left to right.
std::vector<ai_icons::Icon> modality_badge_icons(std::span<const ai::api::Modality> input_modalities,
                                                 std::span<const ai::api::Modality> output_modalities);

// A plain box without modalities; else a row 0.25 rem apart of the icons.
zuda::components::Div render_modalities(std::span<const ai::api::Modality> input_modalities,
                                        std::span<const ai::api::Modality> output_modalities);

// A row 0.5 rem from the name holding the Reasoning icon, or nothing.
zuda::element::AnyElement render_features(bool is_reasoning_supported);

}  // namespace ai_ui::provider_model_select
