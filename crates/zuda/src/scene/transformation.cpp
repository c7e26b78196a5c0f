/*
 * Builds 2D transformations from a 2 × 2 matrix and a translation. Each method returns a new value
 * and leaves its object alone. New steps multiply on the right, so the step added last acts on a
 * point first.
 */
#include "zuda/scene/transformation.h"

#include <cmath>

namespace zuda::scene {

Transformation Transformation::rotate(float radians) const {
  const float sine = std::sin(radians);
  const float cosine = std::cos(radians);
  if (cosine == 1.0f && sine == 0.0f) return *this;

  const std::array<std::array<float, 2>, 2> rotation{{{cosine, -sine}, {sine, cosine}}};
  // Starting from a copy keeps the translation, which a rotation on the right does not affect.
  Transformation result = *this;
  for (std::size_t i = 0; i < 2; ++i) {
    for (std::size_t j = 0; j < 2; ++j) {
      result.rotation_scale[i][j] = rotation_scale[i][0] * rotation[0][j] + rotation_scale[i][1] * rotation[1][j];
    }
  }
  return result;
}

Transformation Transformation::translate(geometry::Point<geometry::ScaledPixels> offset) const {
  Transformation translation;
  translation.translation = {offset.x.value, offset.y.value};
  return compose(translation);
}

Transformation Transformation::scale(geometry::Point<float> factors) const {
  Transformation scaling;
  scaling.rotation_scale = {{{factors.x, 0.0f}, {0.0f, factors.y}}};
  return compose(scaling);
}

Transformation Transformation::compose(const Transformation& other) const {
  if (other == Transformation()) return *this;
  const auto& a = rotation_scale;
  const auto& b = other.rotation_scale;
  Transformation result;
  for (std::size_t i = 0; i < 2; ++i) {
    for (std::size_t j = 0; j < 2; ++j) result.rotation_scale[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j];
    // The other translation passes through this matrix first: after a move by 10 and a scale by 2,
    // a move by 5 gives 10 + 2 × 5 = 20.
    result.translation[i] = translation[i] + a[i][0] * other.translation[0] + a[i][1] * other.translation[1];
  }
  return result;
}

}  // namespace zuda::scene
