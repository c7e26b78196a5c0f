/*
 * Checks how painting an SVG or an image turns logical pixels into sprites at a scale factor of 2.
 * Each test sets the scale on the fixture's window, paints inside in_window and reads the sprites
 * back from the scene of the next frame. An ASSERT that fails inside one of these lambdas leaves
 * only the lambda.
 */
#include <gtest/gtest.h>

#include "image_fixtures.h"
#include "window/paint_fixture.h"
#include "zuda/image/render_image.h"
#include "zuda/scene/primitives.h"

namespace zuda::tests {
namespace {

using geometry::Corners;
using geometry::Pixels;
using geometry::px;
using geometry::ScaledPixels;

constexpr std::string_view kSquare =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16"/></svg>)";

TEST(PaintSvg, RasterisesAtTwiceTheDeviceSizeAndDrawsCentred) {
  PaintFixture f;
  f.test_window().set_scale_factor(2.0f);
  f.update([](AppManager& manager) {
    manager.app().set_asset_manager(std::make_shared<image::testing::MapAssetManager>(
        std::map<std::string, image::testing::Bytes, std::less<>>{{"icons/square.svg", image::testing::bytes_of(kSquare)}}));
  });
  f.in_window([](window::Window& window, App& app) {
    ASSERT_TRUE(window.paint_svg(rect(10, 20, 16, 16), "icons/square.svg", scene::Transformation{}, color::Hsla{0, 0, 0, 1}, app));
    const auto sprites = window.next_frame().scene.monochrome_sprites();
    ASSERT_EQ(sprites.size(), 1u);
    // 16 logical pixels are 32 device pixels at scale 2, and the mask is rasterised at twice that,
    // 64. The sprite's bounds below stay at 32.
    EXPECT_EQ(sprites[0].tile.bounds.size.width.value, 64);
    EXPECT_EQ(sprites[0].tile.bounds.size.height.value, 64);
    EXPECT_EQ(sprites[0].bounds, scaled_rect(20, 40, 32, 32));

    // A missing SVG paints nothing and says so.
    const auto missing =
        window.paint_svg(rect(0, 0, 16, 16), "icons/missing.svg", scene::Transformation{}, color::Hsla{0, 0, 0, 1}, app);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "no SVG asset at icons/missing.svg");
    // Still the sprite from the first call, so the failed one added nothing.
    EXPECT_EQ(window.next_frame().scene.monochrome_sprites().size(), 1u);
  });
}

TEST(PaintImage, FloorsTheOriginAndCeilsTheSize) {
  PaintFixture f;
  f.test_window().set_scale_factor(2.0f);
  image::Frames frames;
  // 2 x 2 pixels of 4 bytes each, hence 16.
  frames.push_back(image::Frame{2, 2, std::vector<std::uint8_t>(16, 255), {}});
  const image::RenderImage image(std::move(frames), 1.0f);
  f.in_window([&](window::Window& window, App&) {
    ASSERT_TRUE(window.paint_image(rect(10.3f, 20.8f, 5.1f, 4.2f), Corners<Pixels>{px(1), px(2), px(3), px(4)}, image, 0, true));
    const auto sprites = window.next_frame().scene.polychrome_sprites();
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].bounds, scaled_rect(20, 41, 11, 9));  // floor(20.6), floor(41.6); ceil(10.2), ceil(8.4)
    EXPECT_TRUE(sprites[0].grayscale);
    // The radii are scaled but not rounded, unlike the bounds.
    EXPECT_EQ(sprites[0].corner_radii, (Corners<Pixels>{px(1), px(2), px(3), px(4)}.scale(2.0f)));
    // The tile keeps the frame's own width and is stretched to the 11 device pixels of the bounds.
    EXPECT_EQ(sprites[0].tile.bounds.size.width.value, 2);
  });
}

}  // namespace
}  // namespace zuda::tests
