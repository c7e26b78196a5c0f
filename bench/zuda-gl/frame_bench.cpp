// One 1024 × 768 frame of 2,000 quads and 10,000 glyph sprites: the CPU's
// share (planning the scene into instance bytes) and the whole frame on
// llvmpipe (planning, upload, drawing, and waiting for the rasteriser).

#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <random>
#include <vector>

#include "zuda_gl/frame_plan.h"
#include "zuda_gl/gl_renderer.h"
#include "zuda_gl/testing/gl_test_device.h"
#include "zuda_gl/testing/scene_builders.h"

namespace {

using namespace zuda::scene;
using zuda_gl::testing::rect;
using zuda_gl::testing::rgba;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// A grid of 2,000 cards, then rows of 10,000 glyphs over them from 96 tiles
// of an 8 × 14 font.
Scene text_frame(zuda::platform::PlatformAtlas& atlas) {
  std::mt19937 random(7);
  std::vector<AtlasTile> glyphs;
  for (std::uint32_t glyph = 0; glyph < 96; ++glyph) {
    std::vector<std::uint8_t> coverage(8 * 14);
    for (auto& value : coverage) value = static_cast<std::uint8_t>(random());
    zuda::gplyph::RenderGlyphParams key;
    key.glyph_id = zuda::gplyph::GlyphId{glyph};
    key.font_size = geometry::Pixels(14);
    const auto tile = atlas.get_or_insert_with(key, [&]() -> zuda::platform::PlatformAtlas::BuildResult {
      return zuda::platform::AtlasBitmap{{geometry::DevicePixels(8), geometry::DevicePixels(14)}, std::move(coverage)};
    });
    glyphs.push_back(**tile);
  }

  Scene scene;
  for (int card = 0; card < 2000; ++card) {
    const float x = static_cast<float>(card % 40) * 25.6f;
    const float y = static_cast<float>(card / 40) * 15.36f;
    scene.insert_primitive(zuda_gl::testing::solid_quad(rect(x, y, 24, 14), rgba(0.9f, 0.92f, 0.95f)));
  }
  for (int glyph = 0; glyph < 10000; ++glyph) {
    const float x = static_cast<float>(glyph % 125) * 8.0f;
    const float y = static_cast<float>(glyph / 125) * 9.6f;
    scene.insert_primitive(zuda_gl::testing::glyph_sprite(rect(x, y, 8, 14), rgba(0.1f, 0.1f, 0.1f),
                                                          glyphs[std::size_t(glyph) % glyphs.size()]));
  }
  scene.finish();
  return scene;
}

struct Frame {
  std::shared_ptr<zuda_gl::Device> device = zuda_gl::testing::test_device();
  std::shared_ptr<zuda_gl::InstanceBufferStore> store = zuda_gl::create_instance_buffer_store(device);
  std::unique_ptr<zuda_gl::GlRenderer> renderer =
      zuda_gl::GlRenderer::offscreen(device, store,
                                     {{geometry::DevicePixels(kWidth), geometry::DevicePixels(kHeight)}, true})
          .value();
  Scene scene = text_frame(*renderer->sprite_atlas());
};

void BM_PlanFrame(benchmark::State& state) {
  Frame frame;
  zuda_gl::FramePlanner planner;
  for (auto _ : state) {
    planner.reset(zuda_gl::InstanceBufferStore::kInitialSize, true);
    const auto planned = zuda_gl::plan_scene(frame.scene, planner);
    benchmark::DoNotOptimize(planned);
    benchmark::DoNotOptimize(planner.instance_bytes().data());
  }
  state.counters["instance_bytes"] = static_cast<double>(planner.instance_bytes().size());
}
BENCHMARK(BM_PlanFrame)->Unit(benchmark::kMicrosecond);

void BM_DrawFrame(benchmark::State& state) {
  Frame frame;
  frame.renderer->draw(frame.scene);  // the first frame sets up what later frames reuse
  eglWaitClient();
  for (auto _ : state) {
    frame.renderer->draw(frame.scene);
    eglWaitClient();
  }
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
