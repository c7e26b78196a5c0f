#pragma once

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/point.h"

namespace zuda::tests {

// Bounds in pixels from their origin and size, as the tests' tables write them.
inline geometry::Bounds<geometry::Pixels> bounds(float x, float y, float width, float height) {
  return {{geometry::px(x), geometry::px(y)}, {geometry::px(width), geometry::px(height)}};
}

// A point in pixels, as the tests' tables write it.
inline geometry::Point<geometry::Pixels> point(float x, float y) { return {geometry::px(x), geometry::px(y)}; }

}  // namespace zuda::tests
