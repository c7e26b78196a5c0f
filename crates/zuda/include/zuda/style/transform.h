#pragma once

// Transform: how an element's content is scaled, rotated and moved when it
// is drawn, about an origin (the element library passes the centre of the
// element's bounds). into_transformation turns it into the scene's matrix in
// scaled pixels:
//
//   T(c + t) · R(rotation) · S(scale) · T(−c)
//
// with c the origin and t the translation, both scaled by the window's
// scale factor. Steps that change nothing are skipped: the first
// translation when c + t is zero, the scale when both factors are 1, the
// last translation when c is zero.

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "zuda/scene/transformation.h"

namespace zuda::style {

struct Transform {
  geometry::Point<float> scale{1.0f, 1.0f};
  geometry::Point<geometry::Pixels> translation;
  float rotation = 0.0f;  // radians, clockwise on screen

  scene::Transformation into_transformation(geometry::Point<geometry::Pixels> origin, float scale_factor) const;

  friend constexpr bool operator==(const Transform&, const Transform&) = default;
};

}  // namespace zuda::style
