#pragma once

// Path: a filled shape given as triangles whose vertices carry curve
// coordinates, drawn in two passes: rasterised into an intermediate texture,
// then copied to the window as sprites. Unlike the other primitives a path
// owns heap data (its vertex list) and is never copied to the GPU as a whole;
// the renderer builds PathRasterizationVertex and PathSprite records from it.
// Nothing in the program builds paths yet; the scene, its batches and the
// renderer carry them through all the same.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "geometry/point.h"
#include "geometry/scaled_pixels.h"
#include "zuda/scene/fill.h"
#include "zuda/scene/primitives.h"

namespace zuda::scene {

struct PathVertex {
  geometry::Point<geometry::ScaledPixels> xy_position;
  // The curve coordinates the rasterising shader reads for this corner.
  geometry::Point<float> st_position;

  friend constexpr bool operator==(const PathVertex&, const PathVertex&) = default;
};

struct Path {
  std::size_t index = 0;  // its place in the scene's path list when inserted
  std::uint32_t order = 0;
  ScaledBounds bounds;
  ContentMask content_mask;
  std::vector<PathVertex> vertices;
  Fill color;

  friend bool operator==(const Path&, const Path&) = default;
};

// One vertex of the rasterising pass: a path vertex with its path's fill and
// clipped bounds. GPU record.
struct PathRasterizationVertex {
  geometry::Point<geometry::ScaledPixels> xy_position;
  geometry::Point<float> st_position;
  Fill fill;
  ScaledBounds bounds;
};

// The area of the intermediate texture copied to the window. GPU record.
struct PathSprite {
  ScaledBounds bounds;
};

static_assert(std::is_trivially_copyable_v<PathRasterizationVertex> &&
              std::is_standard_layout_v<PathRasterizationVertex>);
static_assert(sizeof(PathRasterizationVertex) == 172);
static_assert(offsetof(PathRasterizationVertex, st_position) == 8 && offsetof(PathRasterizationVertex, fill) == 16 &&
              offsetof(PathRasterizationVertex, bounds) == 156);
static_assert(std::is_trivially_copyable_v<PathSprite> && sizeof(PathSprite) == 16);

}  // namespace zuda::scene
