#include "zuda/scene/transformation.h"

#include <cmath>

namespace zuda::scene {

Transformation Transformation::rotate(float radians) const {
  const float sine = std::sin(radians);
  const float cosine = std::cos(radians);
  if (cosine == 1.0f && sine == 0.0f) return *this;

  const std::array<std::array<float, 2>, 2> rotation{{{cosine, -sine}, {sine, cosine}}};
  Transformation result = *this;
  for (std::size_t i = 0; i < 2; ++i) {
    for (std::size_t j = 0; j < 2; ++j) {
      result.rotation_scale[i][j] = rotation_scale[i][0] * rotation[0][j] + rotation_scale[i][1] * rotation[1][j];
    }
  }
  return result;
}

}  // namespace zuda::scene
