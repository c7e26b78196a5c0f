#include <benchmark/benchmark.h>

#include <cstdint>
#include <variant>

#include "zuda/scene/scene.h"

namespace {

using geometry::ScaledPixels;
using zuda::scene::ContentMask;
using zuda::scene::MonochromeSprite;
using zuda::scene::Quad;
using zuda::scene::Scene;
using zuda::scene::ScaledBounds;

constexpr int kRows = 10'000;

ScaledBounds rect(float x, float y, float width, float height) {
  return {{ScaledPixels(x), ScaledPixels(y)}, {ScaledPixels(width), ScaledPixels(height)}};
}

// A long list painted in reading order, as the window paints it: each row a
// background quad and a line of glyphs on top, the glyphs spread over two
// atlas textures.
void paint_list(Scene& scene) {
  const ContentMask window{rect(0, 0, 1600, 24 * kRows)};
  for (int row = 0; row < kRows; ++row) {
    const float top = static_cast<float>(row) * 24;
    Quad background;
    background.bounds = rect(0, top, 800, 24);
    background.content_mask = window;
    scene.insert_primitive(background);
    for (int column = 0; column < 12; ++column) {
      MonochromeSprite glyph;
      glyph.bounds = rect(8 + static_cast<float>(column) * 9, top + 5, 8, 14);
      glyph.content_mask = window;
      glyph.tile.texture_id.index = static_cast<std::uint32_t>(column % 5 == 4);
      glyph.tile.tile_id._0 = static_cast<std::uint32_t>(column);
      scene.insert_primitive(glyph);
    }
  }
}

// Insert, finish and walk the batches of one frame. A frame reuses the
// memory of the one before, so the first frame's growth is left out.
void BM_ListFrame(benchmark::State& state) {
  Scene scene;
  paint_list(scene);
  for (auto _ : state) {
    scene.clear();
    paint_list(scene);
    scene.finish();
    std::size_t batches = 0;
    for (auto iterator = scene.batches(); iterator.next();) ++batches;
    benchmark::DoNotOptimize(batches);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(13 * kRows));
}
BENCHMARK(BM_ListFrame)->Unit(benchmark::kMillisecond);

// A frame whose whole paint is reused: every operation of the last frame replayed.
void BM_ReplayWholeFrame(benchmark::State& state) {
  Scene previous;
  paint_list(previous);
  const std::size_t operations = previous.paint_operations().size();
  Scene next;
  next.replay({0, operations}, previous);
  for (auto _ : state) {
    next.clear();
    next.replay({0, operations}, previous);
    benchmark::DoNotOptimize(next.quads().data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(operations));
}
BENCHMARK(BM_ReplayWholeFrame)->Unit(benchmark::kMillisecond);

}  // namespace
