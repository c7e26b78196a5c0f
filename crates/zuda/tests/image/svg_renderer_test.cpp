/*
 * Exercises SVG rasterisation from in-memory documents, both through a renderer that looks assets
 * up by path and through a direct call on document bytes. The path route yields an alpha mask and
 * distinguishes a failure from an absent asset, while the bytes route yields premultiplied BGRA
 * pixels. The last test goes through an image object instead, which drives the renderer itself and
 * hands back a frame with straight alpha. Each test builds its own renderer, so no state passes
 * between them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "image_fixtures.h"
#include "zuda/image/image.h"
#include "zuda/image/render_image.h"
#include "zuda/svg/svg_renderer.h"

namespace zuda::svg {
namespace {

using geometry::DevicePixels;
using image::testing::bytes_of;
using image::testing::MapAssetManager;
using ::testing::HasSubstr;

constexpr std::string_view kHalfWide =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="12"><rect width="24" height="12"/></svg>)";
constexpr std::string_view kHalfOpacity =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8" opacity="0.5"/></svg>)";

// Moves the map into a shared asset manager owned by the returned renderer, so the path keys given
// here are the ones that params() must name later.
SvgRenderer renderer_with(std::map<std::string, image::testing::Bytes, std::less<>> files) {
  return SvgRenderer(std::make_shared<MapAssetManager>(std::move(files)));
}

platform::SvgRasterParams params(std::string_view path, int width, int height) {
  return {xstd::SharedString(path), {DevicePixels(width), DevicePixels(height)}};
}

// The document is 24x12 and the request 48x48. The scale is 48 / 24 = 2, so the height becomes 12
// * 2 = 24 and the requested height of 48 plays no part.
TEST(SvgRenderer, ScalesFromTheWidthAloneAndMasksEachPixelsAlpha) {
  const SvgRenderer renderer = renderer_with({{"wide.svg", bytes_of(kHalfWide)}, {"half.svg", bytes_of(kHalfOpacity)}});

  const auto wide = renderer.render(params("wide.svg", 48, 48));
  ASSERT_TRUE(wide) << wide.error().message();
  ASSERT_TRUE(wide->has_value());
  EXPECT_EQ((*wide)->size.width.value, 48);
  EXPECT_EQ((*wide)->size.height.value, 24);
  // A mask holds one byte per pixel, and the size must be asserted first because all_of on an
  // empty mask would succeed.
  ASSERT_EQ((*wide)->alpha.size(), 48u * 24u);
  EXPECT_TRUE(std::ranges::all_of((*wide)->alpha, [](std::uint8_t a) { return a == 255; }));

  const auto half = renderer.render(params("half.svg", 8, 8));
  // The result has two layers: the outer one says whether rendering failed, the inner one whether
  // there was an asset to render. Both must hold before the mask is read.
  ASSERT_TRUE(half && half->has_value());
  // Opacity 0.5 gives 0.5 * 255 = 127.5, so a tolerance of 1 accepts rounding in either direction.
  for (std::uint8_t alpha : (*half)->alpha) EXPECT_NEAR(alpha, 128, 1);
}

TEST(SvgRenderer, ZeroSizesMissingAssetsAndBadDocuments) {
  const SvgRenderer renderer = renderer_with({
      {"zero.svg", bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="10"/>)")},
      {"broken.svg", bytes_of("<svg")},
      {"huge.svg", bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000000" height="1000000"/>)")},
  });
  // One zero side is enough to refuse the request, even with a height of 16.
  const auto zero_raster = renderer.render(params("zero.svg", 0, 16));
  ASSERT_FALSE(zero_raster);
  EXPECT_EQ(zero_raster.error().message(), "can't render at a zero size");

  // A path without an asset is a success with an empty optional, so callers must check the inner
  // value as well as the error.
  const auto missing = renderer.render(params("missing.svg", 16, 16));
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());

  // Here the requested size is valid and the document is at fault: the first has zero width, the
  // second is cut off inside its opening tag.
  EXPECT_FALSE(renderer.render(params("zero.svg", 16, 16)));
  EXPECT_FALSE(renderer.render(params("broken.svg", 16, 16)));

  // At scale 1 this would need 10^12 pixels of four bytes each. It must come back as an error that
  // names the size, not as an attempt to allocate.
  const auto huge = renderer.render_pixmap(bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000000" height="1000000"/>)"),
                                           SvgTargetSize::scale_factor(1.0f));
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().message(), "image too large: 1000000x1000000");
}

TEST(SvgRenderer, ADocumentReadsNoLocalFile) {
  // The test's own name goes into the file name to keep it apart from files that other tests put
  // in the shared temporary directory.
  const std::filesystem::path png =
      std::filesystem::temp_directory_path() / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png");
  const image::testing::Bytes red = image::testing::png(4, 4, {255, 0, 0, 255}, {255, 0, 0, 255});
  // The stream is a temporary, so it is flushed and closed at the end of this statement. The image
  // is therefore complete on disk before rendering starts, and a blank result can't be put down to
  // a missing or partial file.
  std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(red.data()), std::streamsize(red.size()));

  // Covers both spellings of a local reference, the file URL and the bare path.
  for (const std::string& href : {"file://" + png.string(), png.string()}) {
    const std::string document = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="4" height="4"><image width="4" height="4" xlink:href=")" +
                                 href + R"("/></svg>)";
    const auto pixmap = SvgRenderer(std::make_shared<asset::EmptyAssetManager>())
                            .render_pixmap(bytes_of(document), SvgTargetSize::scale_factor(1.0f));
    ASSERT_TRUE(pixmap) << pixmap.error().message();
    // An unresolved image is not an error: the document still renders, fully transparent. Had the
    // opaque red file been drawn, the red and alpha bytes would be 255.
    EXPECT_TRUE(std::ranges::all_of(pixmap->premultiplied_bgra, [](std::uint8_t b) { return b == 0; })) << href;
  }
  std::filesystem::remove(png);
}

TEST(SvgImage, RasterisesAtTwiceTheDocumentSizeWithScaleFactorTwoAndStraightAlpha) {
  const SvgRenderer renderer(std::make_shared<asset::EmptyAssetManager>());
  const image::Image image = image::Image::from_bytes(
      image::ImageFormat::Svg,
      bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg" width="6" height="3"><rect width="6" height="3" fill="#ff8000" opacity="0.5"/></svg>)"));
  // The document is 6x3 and the frame 12x6, so the pixel size must be divided by the reported
  // scale factor of 2 to get back to document units.
  const auto decoded = image.to_image_data(renderer);
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_EQ((*decoded)->scale_factor(), 2.0f);
  const image::Frame& frame = (*decoded)->frame(0);
  EXPECT_EQ(frame.width, 12u);
  EXPECT_EQ(frame.height, 6u);
  // Straight alpha: the colour keeps its full value under half coverage.
  EXPECT_NEAR(frame.bgra[0], 0, 1);
  // The fill #ff8000 has green 0x80 = 128 and red 255. Premultiplied by half they would be about
  // 64 and 128, so these values tell the two alpha forms apart.
  EXPECT_NEAR(frame.bgra[1], 128, 2);
  EXPECT_NEAR(frame.bgra[2], 255, 1);
  EXPECT_NEAR(frame.bgra[3], 128, 1);
}

}  // namespace
}  // namespace zuda::svg
