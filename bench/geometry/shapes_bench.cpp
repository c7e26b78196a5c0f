// The painter scales every primitive it inserts into the scene, and the draw
// order tree tests bounds for intersection on every insert: both run per
// primitive per frame and must stay a few register operations.

#include <benchmark/benchmark.h>

#include <vector>

#include "geometry/bounds.h"
#include "geometry/corners.h"
#include "geometry/edges.h"
#include "geometry/xlayout/to_layout.h"

namespace geometry {
namespace {

// The offset repeats every 97 boxes and y is half of x, so the boxes lie along one diagonal: i =
// 98 gives offset 7.5, hence x 7.5 and y 3.75, and x never passes 720.
std::vector<Bounds<Pixels>> grid_of_bounds(int count) {
  std::vector<Bounds<Pixels>> bounds;
  bounds.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const float offset = static_cast<float>(i % 97) * 7.5f;
    bounds.push_back({{px(offset), px(offset * 0.5f)}, {px(40.25f), px(18.5f)}});
  }
  return bounds;
}

void BM_ScaleBoundsEdgesCorners(benchmark::State& state) {
  const auto bounds = grid_of_bounds(1024);
  const Edges<Pixels> borders{px(1), px(2), px(1), px(2)};
  const Corners<Pixels> radii = Corners<Pixels>::all(px(6));
  for (auto _ : state) {
    for (const auto& b : bounds) {
      // DoNotOptimize keeps each unused result alive; without it the compiler could drop the
      // scaling and time an empty loop.
      benchmark::DoNotOptimize(b.scale(2.0f));
      benchmark::DoNotOptimize(borders.scale(2.0f));
      benchmark::DoNotOptimize(radii.scale(2.0f));
    }
  }
  // One item is one pass of the inner loop, so it covers three scalings: bounds, edges and
  // corners.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bounds.size()));
}
BENCHMARK(BM_ScaleBoundsEdgesCorners);

void BM_Intersects(benchmark::State& state) {
  const auto bounds = grid_of_bounds(1024);
  // The probe spans 300..364 by 150..214, so offsets 270 to 360 hit it, 13 of the 97 distinct
  // boxes, and both outcomes get timed.
  const Bounds<Pixels> probe{{px(300), px(150)}, {px(64), px(64)}};
  for (auto _ : state) {
    int hits = 0;
    for (const auto& b : bounds) hits += probe.intersects(b) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bounds.size()));
}
BENCHMARK(BM_Intersects);

void BM_LengthToLayout(benchmark::State& state) {
  const Length lengths[] = {px(12), rems(1.5f), relative(0.5f), auto_()};
  for (auto _ : state) {
    for (const auto& length : lengths) {
      benchmark::DoNotOptimize(xlayout::to_layout<xlayout::Dimension>(length, px(16), 2.0f));
    }
  }
  // The 4 is the length of `lengths` and must change with it.
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_LengthToLayout);

}  // namespace
}  // namespace geometry
