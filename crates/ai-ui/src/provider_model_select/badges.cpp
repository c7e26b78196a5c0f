/*
 * Turns a model's modalities and its reasoning flag into small rows of icons. The choice of
 * modality icons is kept apart from their drawing: modality_badge_icons returns a plain list,
 * which render_modalities lays out. Both rendered rows start from badge_row and so share its
 * spacing.
 */
#include "ai_ui/provider_model_select/badges.h"

#include <utility>

#include "ai_icons/icon_element.h"
#include "geometry/rems.h"
#include "zuda/element/empty.h"

namespace ai_ui::provider_model_select {
namespace {

// Display flex, a row, 0.25 rem between the icons.
zuda::components::Div badge_row() {
  zuda::components::Div row;
  auto& style = row.style();
  style.display = zuda::style::Display::Flex;
  style.flex_direction = zuda::style::FlexDirection::Row;
  style.gap.width = style.gap.height = geometry::DefiniteLength(geometry::rems(0.25f));
  return row;
}

}  // namespace

std::vector<ai_icons::Icon> modality_badge_icons(std::span<const ai::api::Modality> input_modalities,
                                                 std::span<const ai::api::Modality> output_modalities) {
  std::vector<ai_icons::Icon> icons;
  // Only two empty sides give no icons; one empty side still gets the arrow. Text and Image in
  // with nothing out gives Text, Image, Arrow.
  if (input_modalities.empty() && output_modalities.empty()) return icons;
  for (const ai::api::Modality modality : input_modalities) icons.push_back(ai::api::icon(modality));
  icons.push_back(ai_icons::Icon::Arrow);
  for (const ai::api::Modality modality : output_modalities) icons.push_back(ai::api::icon(modality));
  return icons;
}

zuda::components::Div render_modalities(std::span<const ai::api::Modality> input_modalities,
                                        std::span<const ai::api::Modality> output_modalities) {
  const std::vector<ai_icons::Icon> icons = modality_badge_icons(input_modalities, output_modalities);
  // A plain Div rather than no element, so the caller can still set a margin on the result.
  if (icons.empty()) return zuda::components::Div();
  zuda::components::Div row = badge_row();
  // child() consumes the row and returns it, so each round has to assign the result back.
  for (ai_icons::Icon icon : icons) row = std::move(row).child(icon);
  return row;
}

zuda::element::AnyElement render_features(bool is_reasoning_supported) {
  if (!is_reasoning_supported) return zuda::element::into_any_element(zuda::element::Empty{});
  zuda::components::Div row = badge_row();
  // The margin belongs to the row itself, so a model without reasoning gets no extra space from
  // it.
  row.style().margin.left = geometry::Length(geometry::rems(0.5f));
  row.style().align_items = zuda::style::AlignItems::Center;
  return zuda::element::into_any_element(std::move(row).child(ai_icons::Icon::Reasoning));
}

}  // namespace ai_ui::provider_model_select
