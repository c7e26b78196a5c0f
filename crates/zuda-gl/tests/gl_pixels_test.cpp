// Pixel tests over whole frames: every kind of primitive in one scene against
// a golden image, video surfaces, and the test platform's windows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "gl_support.h"
#include "program_library.h"
#include "zuda/testing/test_platform.h"
#include "zuda_gl/testing/gl_windows.h"
#include "zuda_gl/testing/golden.h"

namespace zuda_gl {
namespace {

using namespace zuda::scene;
using testing::rect;
using testing::rgba;
using testing::solid_quad;

// Two 2 × 2 surfaces side by side. The colour channels get a tolerance of 2 because conversion
// from Y'CbCr rounds: with the BT.601 factors red comes to 76 + 1.402 × 127, about 254. Alpha
// isn't converted and must be exact.
TEST(GlPixels, SurfacesShowTheirFrameInRgb) {
  auto renderer = offscreen_renderer(4, 2);
  // Full-range Y'CbCr of pure red.
  renderer->draw(finished({PaintSurface(rect(0, 0, 2, 2), testing::kNoClip, uniform_frame(2, 2, 76, 85, 255)),
                           PaintSurface(rect(2, 0, 2, 2), ContentMask{rect(0, 0, 3, 1)},
                                        uniform_frame(2, 2, 255, 128, 128))}));
  const RgbaImage image = shown(*renderer);
  const Pixel red = image.pixel(1, 1);
  EXPECT_NEAR(red[0], 255, 2);
  EXPECT_NEAR(red[1], 0, 2);
  EXPECT_NEAR(red[2], 0, 2);
  EXPECT_EQ(red[3], 255);
  // The second, white, clipped to its top left pixel.
  for (const int channel : {0, 1, 2}) EXPECT_NEAR(image.pixel(2, 0)[channel], 255, 2);
  // The mask spans x 0 to 3 and y 0 to 1, the surface x 2 to 4 and y 0 to 2, so they share one
  // pixel, (2, 0). The pixel to its right and the one below must stay clear.
  EXPECT_EQ(image.pixel(3, 0), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(image.pixel(2, 1), (Pixel{0, 0, 0, 0}));
}

// Every kind of primitive, overlapping, some clipped, drawn by `renderer`
// (64 × 48, opaque).
void draw_all_kinds(GlRenderer& renderer) {
  // The tiles are made before the scene, since each sprite carries a copy of its tile.
  const auto atlas = renderer.sprite_atlas();

  // An 8×8 ring of coverage, and an 8×8 colour ramp.
  std::vector<std::uint8_t> ring(64);
  std::vector<std::uint8_t> ramp;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Offsets from the tile's centre in half pixels: the centre falls between pixels 3 and 4,
      // which get -1 and 1, so the ring is symmetric in whole numbers.
      const int dx = 2 * x - 7;
      const int dy = 2 * y - 7;
      const int distance = dx * dx + dy * dy;
      // Squared half pixels: (1, 1) gives 25 + 25 = 50 and is covered, (2, 2) gives 18 and is in
      // the hole, the corner gives 98 and is outside. The ring runs from about 2.2 to 3.5 px.
      ring[std::size_t(y * 8 + x)] = distance >= 20 && distance <= 50 ? 255 : 0;
      // The first channel falls from 255 to 31 down the rows while the second rises to 224, and
      // the third rises to 224 across the columns, so a flipped or transposed tile would show in
      // the golden.
      ramp.insert(ramp.end(), {std::uint8_t(255 - 32 * y), std::uint8_t(32 * y), std::uint8_t(32 * x), 255});
    }
  }
  zuda::gplyph::RenderGlyphParams glyph;
  glyph.glyph_id = zuda::gplyph::GlyphId{1};
  using zuda::platform::AtlasBitmap;
  using zuda::platform::PlatformAtlas;
  // The ring has one byte a pixel, the ramp below four. The builders return spans over the local
  // vectors, so these must outlive both calls.
  const auto ring_tile = atlas->get_or_insert_with(glyph, [&]() -> PlatformAtlas::BuildResult {
    return AtlasBitmap{device_size(8, 8), std::span<const std::uint8_t>(ring)};
  });
  const auto ramp_tile = atlas->get_or_insert_with(zuda::platform::ImageRasterParams{1, 0},
                                                   [&]() -> PlatformAtlas::BuildResult {
                                                     return AtlasBitmap{device_size(8, 8),
                                                                        std::span<const std::uint8_t>(ramp)};
                                                   });
  // Each result is checked twice: for an error, then for an empty answer. A failure returns from
  // this function alone, so the calling test still goes on to its golden comparison, without this
  // scene drawn.
  ASSERT_TRUE(ring_tile && *ring_tile && ramp_tile && *ramp_tile);

  Shadow shadow;
  // Two pixels right of and below the blue quad that covers it, so a strip stays visible along
  // that quad's right and bottom sides.
  shadow.bounds = rect(6, 6, 20, 14);
  shadow.content_mask = testing::kNoClip;
  shadow.color = rgba(0, 0, 0, 0.3f);
  Underline underline;
  underline.bounds = rect(4, 40, 40, 2);
  // Cuts the underline, which would reach x = 44, at x = 30; the translucent red quad gets the
  // same mask.
  underline.content_mask = ContentMask{rect(0, 0, 30, 48)};
  underline.color = rgba(0, 0.6f, 0);
  underline.thickness = geometry::ScaledPixels(2);
  PolychromeSprite picture;
  picture.bounds = rect(50, 4, 8, 8);
  picture.content_mask = testing::kNoClip;
  picture.tile = **ramp_tile;
  Path path;
  path.bounds = rect(36, 20, 24, 20);
  path.content_mask = testing::kNoClip;
  path.color = Fill::from(rgba(1, 0.5f, 0, 0.8f));
  const auto point = [](float x, float y) {
    return PathVertex{{geometry::ScaledPixels(x), geometry::ScaledPixels(y)}, {0.0f, 1.0f}};
  };
  // One triangle with its apex at the middle of the top of the bounds and its base along their
  // bottom.
  path.vertices = {point(36, 40), point(48, 20), point(60, 40)};

  renderer.draw(finished({
      solid_quad(rect(0, 0, 64, 48), rgba(0.95f, 0.95f, 0.92f)),
      shadow,
      solid_quad(rect(4, 4, 20, 14), rgba(0.2f, 0.4f, 0.9f)),
      solid_quad(rect(14, 10, 20, 14), rgba(0.9f, 0.2f, 0.2f, 0.6f), ContentMask{rect(0, 0, 30, 48)}),
      underline,
      testing::glyph_sprite(rect(8, 28, 8, 8), rgba(0.1f, 0.1f, 0.1f), **ring_tile),
      testing::glyph_sprite(rect(20, 28, 16, 16), rgba(0.6f, 0.1f, 0.6f), **ring_tile),
      picture,
      path,
      PaintSurface(rect(50, 14, 8, 4), testing::kNoClip, uniform_frame(8, 4, 150, 60, 200)),
  }));
}

TEST(GlPixels, AllKindsOfPrimitiveInOneFrame) {
  auto renderer = offscreen_renderer(64, 48, true);
  draw_all_kinds(*renderer);
  EXPECT_TRUE(testing::matches_golden(shown(*renderer), kGoldens / "all_primitives.png"));
}

// The first frame's programs linked on the device's linking thread, the
// others here when first drawn with: the same frame.
TEST(GlPixels, ProgramsLinkedAheadDrawTheSameFrame) {
  const auto device = testing::test_device();
  // Must come before the renderer is made, as the renderer takes the linked programs while it is
  // created.
  device->link_programs_ahead();
  auto renderer = GlRenderer::offscreen(device, create_instance_buffer_store(device), {device_size(64, 48), true});
  ASSERT_TRUE(renderer) << renderer.error().report();
  // Without this check the test could pass without testing anything: a renderer that ignored the
  // programs would link its own on first use and draw the same frame.
  EXPECT_EQ(device->take_programs_linked_ahead(), nullptr) << "the renderer did not take the programs linked ahead";
  draw_all_kinds(**renderer);
  EXPECT_TRUE(testing::matches_golden(shown(**renderer), kGoldens / "all_primitives.png"));
}

// A gradient is left out of the programs linked ahead: its program is linked
// at its first draw, after the others, and draws as every program linked on
// first use does.
TEST(GlPixels, GradientAfterTheProgramsLinkedAheadDrawsAsLinkedOnFirstUse) {
  // Guards the premise: were Quads among the first frame's programs, the gradient's program would
  // no longer be linked late.
  ASSERT_EQ(std::ranges::count(kFirstFramePrograms, ProgramKind::Quads), 0);
  Quad gradient = solid_quad(rect(8, 6, 40, 30), rgba(1, 0, 0));
  gradient.fill = Fill::from(LinearGradient{90, ColorSpace::Oklab, {{{0.0f, rgba(1, 0, 0)}, {1.0f, rgba(0, 0, 1)}}}});
  // Builds the frame anew for each of the two renderers, so both draw equal scenes.
  const auto frame = [&] {
    return finished({solid_quad(rect(0, 0, 64, 48), rgba(0.95f, 0.95f, 0.92f)), gradient});
  };

  auto on_first_use = offscreen_renderer(64, 48, true);
  on_first_use->draw(frame());

  const auto device = testing::test_device();
  device->link_programs_ahead();
  auto ahead = GlRenderer::offscreen(device, create_instance_buffer_store(device), {device_size(64, 48), true});
  ASSERT_TRUE(ahead) << ahead.error().report();
  (*ahead)->draw(frame());

  const RgbaImage expected = shown(*on_first_use);
  const auto middle = expected.pixel(28, 20);
  // Two equal images prove little if both lack the gradient. Pixel 28 lies (28.5 - 8) / 40, or 51
  // %, along it, so red and blue must both be present; the backdrop's green, about 242, would fail
  // the last condition.
  EXPECT_TRUE(middle[0] > 40 && middle[2] > 40 && middle[1] < 200) << "no gradient drawn";
  EXPECT_EQ(shown(**ahead), expected);
}

// An empty type for the window handle's type id. It doesn't clash with the tests, whose classes
// get longer names from TEST, such as GlPixels_AllKindsOfPrimitiveInOneFrame_Test.
struct GlPixels {
  static constexpr std::string_view type_name = "zuda_gl::GlPixels";
};

TEST(GlPixels, TestWindowsShowWhatTheyDrawWithGlRenderers) {
  zuda::testing::TestPlatform platform;
  // Set before the window is opened, so that the window is given a GL renderer.
  testing::use_gl_renderers(platform);
  zuda::platform::PlatformWindowBuilder params;
  params.bounds = {{geometry::Pixels(0), geometry::Pixels(0)}, {geometry::Pixels(3), geometry::Pixels(2)}};
  auto window = platform.open_window(zuda::windowing::AnyWindowHandle{{1, 1}, xstd::TypeId::of<GlPixels>()}, params);
  ASSERT_TRUE(window) << window.error().report();
  (*window)->draw(finished({solid_quad(rect(1, 1, 2, 1), rgba(0, 0, 1))}));
  const auto image = testing::shown_image(*platform.windows().front());
  ASSERT_TRUE(image) << image.error().report();
  // The 3 × 2 window gives an image of 3 × 2 pixels; the quad fills the last two of the bottom
  // row.
  EXPECT_THAT(letters(*image), ::testing::ElementsAre("...", ".BB"));
}

}  // namespace
}  // namespace zuda_gl
