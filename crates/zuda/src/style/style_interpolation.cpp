/*
 * Blends two partial styles into the one to show at position t between them. The starting style
 * decides what takes part: where an optional is blended here, it stays unset if the start lacks it
 * and keeps the start's value if the end lacks it. The position is passed down as given, without
 * clamping. Box fields are mixed directly, while nested text goes through the text overload.
 */
#include "zuda/style/style_interpolation.h"

#include <variant>

#include "geometry/mix_state.h"

namespace zuda::style {

namespace {

// Lengths in rems and pixels meet at this size, whatever the window's.
constexpr geometry::MixState kMixState{geometry::Pixels(16.0f)};

// Unset when from's is unset, from's when to's is unset, else mixed.
template <typename T>
std::optional<T> mix_part(const std::optional<T>& from, const std::optional<T>& to, float t) {
  if (from && to) return from->mix(*to, kMixState, t);
  return from;
}

// Instantiated for text, where the inner call finds the TextStyleRefinement overload defined
// further down.
template <typename T>
std::optional<T> interpolate_part(const std::optional<T>& from, const std::optional<T>& to, float t) {
  if (from && to) return interpolate(*from, *to, t);
  return from;
}

std::optional<color::Hsla> interpolate_color(const std::optional<color::Hsla>& from,
                                             const std::optional<color::Hsla>& to, float t) {
  if (from && to) return from->interpolate(*to, t);
  return from;
}

std::optional<Background> interpolate_background(const std::optional<Background>& from,
                                                 const std::optional<Background>& to, float t) {
  // Only two plain colours can be blended. If either side is another kind, the start's background
  // is held for every t.
  if (!from || !to) return from;
  const auto* from_solid = std::get_if<color::Hsla>(&from->kind());
  const auto* to_solid = std::get_if<color::Hsla>(&to->kind());
  if (from_solid == nullptr || to_solid == nullptr) return from;
  return Background(from_solid->interpolate(*to_solid, t));
}

}  // namespace

StyleRefinement interpolate(const StyleRefinement& from, const StyleRefinement& to, float t) {
  // Starts empty, so a field not assigned below, such as opacity, is unset in the result even when
  // from sets it.
  StyleRefinement result;
  result.background = interpolate_background(from.background, to.background, t);
  result.text = interpolate_part(from.text, to.text, t);
  result.margin = from.margin.mix(to.margin, kMixState, t);
  result.inset = from.inset.mix(to.inset, kMixState, t);
  result.padding = from.padding.mix(to.padding, kMixState, t);
  result.size.width = mix_part(from.size.width, to.size.width, t);
  result.size.height = mix_part(from.size.height, to.size.height, t);
  result.corner_radii = from.corner_radii.mix(to.corner_radii, kMixState, t);
  return result;
}

TextStyleRefinement interpolate(const TextStyleRefinement& from, const TextStyleRefinement& to, float t) {
  // Starts as a copy, unlike the box style: the font size and the other fields not blended here
  // keep their starting values for every t.
  TextStyleRefinement result = from;
  result.color = interpolate_color(from.color, to.color, t);
  result.background_color = interpolate_color(from.background_color, to.background_color, t);
  return result;
}

}  // namespace zuda::style
