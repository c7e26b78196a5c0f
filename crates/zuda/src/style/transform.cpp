/*
 * Builds the matrix that scales and rotates an element about a given origin and then moves it, in
 * device-scaled pixels.
 */
#include "zuda/style/transform.h"

namespace zuda::style {

scene::Transformation Transform::into_transformation(geometry::Point<geometry::Pixels> origin,
                                                     float scale_factor) const {
  const geometry::Point<geometry::ScaledPixels> centre = origin.scale(scale_factor);
  const geometry::Point<geometry::ScaledPixels> moved = translation.scale(scale_factor);
  // With origin (10, 10), translation (5, 0) and scale factor 2, the centre is (20, 20) and the
  // pivot (30, 20).
  const geometry::Point<geometry::ScaledPixels> pivot{centre.x + moved.x, centre.y + moved.y};

  const auto is_zero = [](geometry::Point<geometry::ScaledPixels> point) {
    return point.x.value == 0.0f && point.y.value == 0.0f;
  };

  scene::Transformation transformation;
  // Translations by zero and a scale of one are skipped, as they would change nothing.
  if (!is_zero(pivot)) transformation = transformation.translate(pivot);
  transformation = transformation.rotate(rotation);
  if (scale.x != 1.0f || scale.y != 1.0f) transformation = transformation.scale(scale);
  if (!is_zero(centre)) transformation = transformation.translate({-centre.x, -centre.y});
  return transformation;
}

}  // namespace zuda::style
