/*
 * Checks when the atlas tiles of an image that no longer exists are given back. The fixture places
 * frames in a real atlas over a CPU backend, `ImageTiles` is told which frames were painted, and
 * `release_gone` then weighs the image's lifetime against the scene last rendered. A tile goes
 * once its image is gone and that scene does not draw it.
 */
#include "zuda/window/image_tiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "zuda/image/render_image.h"
#include "zuda/platform/texture_atlas.h"
#include "zuda/scene/scene.h"
#include "zuda/testing/cpu_atlas_backend.h"

namespace zuda::tests {
namespace {

using platform::ImageRasterParams;
using platform::PlatformAtlas;

// Two frames of 2 × 2 pixels.
std::shared_ptr<const image::RenderImage> two_frame_image() {
  image::Frames frames;
  // 16 bytes are 2 × 2 pixels of four bytes.
  for (int i = 0; i < 2; ++i) frames.push_back(image::Frame{2, 2, std::vector<std::uint8_t>(16, 255), {}});
  return std::make_shared<const image::RenderImage>(std::move(frames), 1.0f);
}

struct AtlasOfImages {
  // Declared before `atlas`, whose initializer uses it; members are initialized in declaration
  // order.
  std::shared_ptr<testing::CpuAtlasBackend> backend = std::make_shared<testing::CpuAtlasBackend>();
  platform::TextureAtlas atlas{backend};

  // Places frame `index` of `image` as painting does.
  scene::AtlasTile place(const image::RenderImage& image, std::size_t index) {
    const image::Frame& frame = image.frame(index);
    // The builder runs when the key is not in the atlas yet. The first `value()` unwraps the build
    // result and the second the optional tile within it.
    return atlas
        .get_or_insert_with(ImageRasterParams{image.id(), index},
                            [&]() -> PlatformAtlas::BuildResult {
                              return std::optional(platform::AtlasBitmap{
                                  {geometry::DevicePixels(2), geometry::DevicePixels(2)},
                                  std::span<const std::uint8_t>(frame.bgra)});
                            })
        .value()
        .value();
  }
  // Whether the atlas holds frame `index` of image `id`, without placing it.
  bool holds(std::size_t id, std::size_t index) {
    bool built = false;
    (void)atlas.get_or_insert_with(ImageRasterParams{id, index}, [&] {
      // Being called at all means the key was missing. The empty result gives the atlas no bitmap
      // to place, so asking leaves the answer to later calls unchanged.
      built = true;
      return PlatformAtlas::BuildResult(std::nullopt);
    });
    return !built;
  }
};

// Stands in for the rendered frame: a scene with one sprite using `tile`, or an empty scene
// without one.
scene::Scene drawing(std::optional<scene::AtlasTile> tile) {
  scene::Scene scene;
  if (tile) {
    scene::PolychromeSprite sprite;
    sprite.bounds = {{geometry::ScaledPixels(0), geometry::ScaledPixels(0)},
                     {geometry::ScaledPixels(2), geometry::ScaledPixels(2)}};
    sprite.content_mask.bounds = sprite.bounds;
    sprite.tile = *tile;
    scene.insert_primitive(sprite);
  }
  scene.finish();
  return scene;
}

TEST(ImageTiles, AGoneImagesFramesLeaveTheAtlasOnceTheRenderedFrameNoLongerDrawsThem) {
  AtlasOfImages f;
  window::ImageTiles tiles;
  std::shared_ptr<const image::RenderImage> image = two_frame_image();
  // Kept apart because the atlas is still asked about this id after the image is destroyed.
  const std::size_t id = image->id();
  const scene::AtlasTile first = f.place(*image, 0);
  f.place(*image, 1);
  tiles.painted(*image, 0);
  tiles.painted(*image, 1);
  // Frame 0 is painted twice but tracked once: when frame 1 is released below, the size is 1.
  tiles.painted(*image, 0);

  tiles.release_gone(f.atlas, drawing(std::nullopt));
  EXPECT_TRUE(f.holds(id, 0) && f.holds(id, 1)) << "the image lives: it may be painted again";

  // Drops the last reference to the image, so from here on the scene alone can keep a tile.
  image.reset();
  tiles.release_gone(f.atlas, drawing(first));
  EXPECT_TRUE(f.holds(id, 0)) << "the rendered frame, presented again, still draws it";
  EXPECT_FALSE(f.holds(id, 1));
  EXPECT_EQ(tiles.size(), 1u);

  tiles.release_gone(f.atlas, drawing(std::nullopt));
  EXPECT_FALSE(f.holds(id, 0));
  EXPECT_EQ(tiles.size(), 0u);
  EXPECT_EQ(f.backend->live_textures(), 0u) << "its texture held nothing else";
}

}  // namespace
}  // namespace zuda::tests
