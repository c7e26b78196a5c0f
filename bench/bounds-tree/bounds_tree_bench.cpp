/*
 * Times emptying a bounds tree and refilling it with one frame's rectangles. Each benchmark builds
 * its list once, before timing starts, and hands it to a shared loop that clears the same tree and
 * inserts the list in order on every iteration. The lists differ in how they overlap: random
 * positions in one, rows covered by their own runs in the other.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bounds_tree/bounds_tree.h"

namespace {

using geometry::ScaledPixels;
using Bounds = geometry::Bounds<ScaledPixels>;

constexpr int kRectangles = 10'000;

Bounds rect(float x, float y, float width, float height) {
  return {{ScaledPixels(x), ScaledPixels(y)}, {ScaledPixels(width), ScaledPixels(height)}};
}

void insert_every_frame(benchmark::State& state, const std::vector<Bounds>& rects) {
  bounds_tree::BoundsTree<ScaledPixels> tree;
  for (auto _ : state) {
    tree.clear();
    for (const Bounds& bounds : rects) benchmark::DoNotOptimize(tree.insert(bounds));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rects.size()));
}

// Small rectangles scattered over a large window.
void BM_InsertScattered(benchmark::State& state) {
  std::mt19937 random(1);
  std::uniform_real_distribution<float> position(0, 4000), extent(2, 80);
  std::vector<Bounds> rects;
  for (int i = 0; i < kRectangles; ++i) rects.push_back(rect(position(random), position(random), extent(random), extent(random)));
  insert_every_frame(state, rects);
}
BENCHMARK(BM_InsertScattered);

// A long list painted in reading order: each row a background and a few
// glyph runs on top of it.
void BM_InsertListRows(benchmark::State& state) {
  std::vector<Bounds> rects;
  // Each row adds five rectangles, so the loop ends at exactly 10,000 after 2,000 rows.
  for (int row = 0; static_cast<int>(rects.size()) < kRectangles; ++row) {
    const float top = static_cast<float>(row) * 24;
    rects.push_back(rect(0, top, 800, 24));
    // Runs start at x 8, 158, 308 and 458, leaving gaps of 10, all inside the row.
    for (int run = 0; run < 4; ++run) rects.push_back(rect(8 + static_cast<float>(run) * 150, top + 4, 140, 16));
  }
  insert_every_frame(state, rects);
}
BENCHMARK(BM_InsertListRows);

}  // namespace
