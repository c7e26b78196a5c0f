#pragma once

// The CSS font-matching rules for weight and style: which of a family's faces
// answers a requested weight and style.

#include <cstddef>
#include <optional>
#include <span>

#include "zuda/font/font.h"

namespace zuda_text {

struct FaceTraits {
  float weight = 400.0f;
  zuda::font::FontStyle style = zuda::font::FontStyle::Normal;
};

// The index of the face that best matches `weight` and `style`, none for no
// faces. Style first: italic prefers italic, then oblique, then normal;
// oblique prefers oblique, then italic; normal prefers normal, then oblique.
// Then weight: the exact weight; for 400 to 500 the weights up to 500
// upwards, then the lighter ones downwards, then the heavier; below 400 the
// lighter downwards, then the heavier upwards; above 500 the heavier upwards,
// then the lighter downwards.
std::optional<std::size_t> match_face(std::span<const FaceTraits> faces, zuda::font::FontWeight weight,
                                      zuda::font::FontStyle style);

}  // namespace zuda_text
