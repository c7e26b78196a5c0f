#pragma once

#include "geometry/bounds.h"
#include "geometry/pixels.h"

namespace zuda::tests {

// Bounds in pixels from their origin and size, as the tests' tables write them.
inline geometry::Bounds<geometry::Pixels> bounds(float x, float y, float width, float height) {
  return {{geometry::px(x), geometry::px(y)}, {geometry::px(width), geometry::px(height)}};
}

}  // namespace zuda::tests
