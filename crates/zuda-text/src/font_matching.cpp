/*
 * Picks a face by giving each one a rank of style, weight tier and weight distance, and keeping
 * the lowest. The tuple's order makes style outrank weight: for italic 400, an italic 700 beats a
 * normal 400.
 */
#include "font_matching.h"

#include <array>
#include <cmath>
#include <tuple>

namespace zuda_text {

using zuda::font::FontStyle;

std::optional<std::size_t> match_face(std::span<const FaceTraits> faces, zuda::font::FontWeight weight,
                                      FontStyle style) {
  const std::array<FontStyle, 3> order = style == FontStyle::Italic    ? std::array{FontStyle::Italic, FontStyle::Oblique, FontStyle::Normal}
                                         : style == FontStyle::Oblique ? std::array{FontStyle::Oblique, FontStyle::Italic, FontStyle::Normal}
                                                                       : std::array{FontStyle::Normal, FontStyle::Oblique, FontStyle::Italic};
  const auto style_rank = [&](FontStyle face_style) {
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (order[i] == face_style) return i;
    }
    return order.size();
  };
  const float wanted = weight.value;
  // Lower ranks win: the weight's tier in the search order, then its
  // distance in the tier's direction.
  const auto weight_rank = [&](float w) -> std::tuple<int, float> {
    if (w == wanted) return {0, 0.0f};
    // For 450, 500 ranks {1, 50}, 400 ranks {2, 50} and 600 ranks {3, 150}.
    if (wanted >= 400.0f && wanted <= 500.0f) {
      if (w > wanted && w <= 500.0f) return {1, w - wanted};
      if (w < wanted) return {2, wanted - w};
      return {3, w - wanted};
    }
    if (wanted < 400.0f) {
      if (w < wanted) return {1, wanted - w};
      return {2, w - wanted};
    }
    // The tier outweighs the distance: for 600, 900 at {1, 300} beats 500 at {2, 100}.
    if (w > wanted) return {1, w - wanted};
    return {2, wanted - w};
  };

  std::optional<std::size_t> best;
  std::tuple<std::size_t, int, float> best_rank;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const auto [tier, distance] = weight_rank(faces[i].weight);
    const std::tuple<std::size_t, int, float> rank{style_rank(faces[i].style), tier, distance};
    // The strict comparison keeps the earlier of two equal faces, so the caller's order decides
    // ties.
    if (!best || rank < best_rank) {
      best = i;
      best_rank = rank;
    }
  }
  return best;
}

}  // namespace zuda_text
