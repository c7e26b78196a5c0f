// One 1024 × 768 frame of 2,000 quads and 10,000 glyph sprites: the CPU's
// share (planning the scene into instance bytes) and the whole frame on
// llvmpipe (planning, upload, drawing, and waiting for the rasteriser).
// And a frame of 200 rounded, bordered, shadowed cards under 10,000 glyphs,
// whole and one stage at a time, for what the shading costs.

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
std::vector<AtlasTile> glyph_tiles(zuda::platform::PlatformAtlas& atlas) {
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
  return glyphs;
}

void insert_glyphs(Scene& scene, const std::vector<AtlasTile>& glyphs) {
  for (int glyph = 0; glyph < 10000; ++glyph) {
    const float x = static_cast<float>(glyph % 125) * 8.0f;
    const float y = static_cast<float>(glyph / 125) * 9.6f;
    scene.insert_primitive(zuda_gl::testing::glyph_sprite(rect(x, y, 8, 14), rgba(0.1f, 0.1f, 0.1f),
                                                          glyphs[std::size_t(glyph) % glyphs.size()]));
  }
}

// With `caret`, a 2 × 16 bar among the glyphs.
Scene text_frame(zuda::platform::PlatformAtlas& atlas, bool caret = false) {
  const auto glyphs = glyph_tiles(atlas);
  Scene scene;
  for (int card = 0; card < 2000; ++card) {
    const float x = static_cast<float>(card % 40) * 25.6f;
    const float y = static_cast<float>(card / 40) * 15.36f;
    scene.insert_primitive(zuda_gl::testing::solid_quad(rect(x, y, 24, 14), rgba(0.9f, 0.92f, 0.95f)));
  }
  insert_glyphs(scene, glyphs);
  if (caret) scene.insert_primitive(zuda_gl::testing::solid_quad(rect(500, 700, 2, 16), rgba(0, 0, 0)));
  scene.finish();
  return scene;
}

// Which stages of the card frame are drawn; none gives the frame's fixed
// cost (clearing the target and finishing).
enum CardStages : int { kAllStages = 0, kShadowsOnly = 1, kQuadsOnly = 2, kGlyphsOnly = 3, kNoStage = 4 };

// 200 cards in a 20 × 10 grid, each a 44 × 64 box with 6 px corners, a 1 px
// border and a shadow 4 px down blurred by 8 px; 10,000 glyphs over them.
Scene card_frame(zuda::platform::PlatformAtlas& atlas, int stages) {
  Scene scene;
  const ScaledCorners radii{geometry::ScaledPixels(6), geometry::ScaledPixels(6), geometry::ScaledPixels(6),
                            geometry::ScaledPixels(6)};
  for (int card = 0; card < 200; ++card) {
    const auto bounds =
        rect(static_cast<float>(card % 20) * 51.2f + 3, static_cast<float>(card / 20) * 76.8f + 6, 44, 64);
    if (stages == kAllStages || stages == kShadowsOnly) {
      Shadow shadow;
      shadow.blur_radius = geometry::ScaledPixels(8);
      shadow.element_bounds = bounds;
      shadow.element_corner_radii = radii;
      shadow.bounds = bounds;
      shadow.bounds.origin.y = shadow.bounds.origin.y + geometry::ScaledPixels(4);
      shadow.corner_radii = radii;
      shadow.content_mask = zuda_gl::testing::kNoClip;
      shadow.color = rgba(0, 0, 0, 0.25f);
      scene.insert_primitive(shadow);
    }
    if (stages == kAllStages || stages == kQuadsOnly) {
      Quad quad = zuda_gl::testing::solid_quad(bounds, rgba(0.98f, 0.98f, 1));
      quad.corner_radii = radii;
      quad.border_color = rgba(0.7f, 0.72f, 0.78f);
      const geometry::ScaledPixels one(1);
      quad.border_widths = {one, one, one, one};
      scene.insert_primitive(quad);
    }
  }
  if (stages == kAllStages || stages == kGlyphsOnly) insert_glyphs(scene, glyph_tiles(atlas));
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

// A renderer shown the scene it holds draws nothing: each frame here is
// drawn whole, as if the target had been lost.
void BM_DrawFrame(benchmark::State& state) {
  Frame frame;
  frame.renderer->draw(frame.scene);  // the first frame sets up what later frames reuse
  eglWaitClient();
  for (auto _ : state) {
    frame.renderer->forget_shown();
    frame.renderer->draw(frame.scene);
    eglWaitClient();
  }
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: the stages drawn (CardStages).
void BM_DrawCardFrame(benchmark::State& state) {
  Frame frame;
  const Scene scene = card_frame(*frame.renderer->sprite_atlas(), static_cast<int>(state.range(0)));
  frame.renderer->draw(scene);
  eglWaitClient();
  for (auto _ : state) {
    frame.renderer->forget_shown();
    frame.renderer->draw(scene);
    eglWaitClient();
  }
}
BENCHMARK(BM_DrawCardFrame)
    ->ArgName("stages")
    ->Arg(kAllStages)
    ->Arg(kShadowsOnly)
    ->Arg(kQuadsOnly)
    ->Arg(kGlyphsOnly)
    ->Arg(kNoStage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// A caret blinking over the text frame: each frame shows or hides a 2 × 16
// bar, the rest unchanged, so only the tiles under it are drawn.
void BM_DrawCaretBlinkFrame(benchmark::State& state) {
  Frame frame;
  const Scene blinks[2] = {text_frame(*frame.renderer->sprite_atlas()),
                           text_frame(*frame.renderer->sprite_atlas(), true)};
  frame.renderer->draw(blinks[0]);
  eglWaitClient();
  int shown = 0;
  for (auto _ : state) {
    shown = 1 - shown;
    frame.renderer->draw(blinks[shown]);
    eglWaitClient();
  }
}
BENCHMARK(BM_DrawCaretBlinkFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
