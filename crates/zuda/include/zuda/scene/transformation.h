#pragma once

// Transformation: the 2 × 2 matrix and translation a monochrome sprite is
// drawn with, in scaled pixels. Glyphs carry the identity; SVG icons may carry
// a rotation built from their element's transform. A GPU instance record.

#include <array>
#include <cstddef>
#include <type_traits>

#include "geometry/point.h"
#include "geometry/scaled_pixels.h"

namespace zuda::scene {

struct Transformation {
  // Row by row: [0][0], [0][1], [1][0], [1][1]. Default: the identity.
  std::array<std::array<float, 2>, 2> rotation_scale{{{1.0f, 0.0f}, {0.0f, 1.0f}}};
  std::array<float, 2> translation{0.0f, 0.0f};

  // Each step below composes on the right: the result applies the new step
  // first, then this transformation (T · step).

  // This transformation followed by a rotation by `radians` about the origin;
  // the translation is kept. A rotation whose sine and cosine come out as
  // exactly 0 and 1 returns the transformation unchanged.
  Transformation rotate(float radians) const;
  // Composed with a translation by `offset`.
  Transformation translate(geometry::Point<geometry::ScaledPixels> offset) const;
  // Composed with a scaling by the x and y factors.
  Transformation scale(geometry::Point<float> factors) const;
  // This · other: `other` applies first. Composing with the identity returns
  // this transformation unchanged.
  Transformation compose(const Transformation& other) const;

  friend constexpr bool operator==(const Transformation&, const Transformation&) = default;
};

static_assert(std::is_trivially_copyable_v<Transformation> && std::is_standard_layout_v<Transformation>);
static_assert(sizeof(Transformation) == 24 && offsetof(Transformation, translation) == 16);

}  // namespace zuda::scene
