#pragma once

// Shared by the GL tests: renderers on the test device, and pixels as text.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "color/hsla.h"
#include "zuda/platform/platform_atlas.h"
#include "zuda/scene/paint_surface.h"
#include "zuda_gl/gl_renderer.h"
#include "zuda_gl/testing/gl_test_device.h"
#include "zuda_gl/testing/scene_builders.h"

namespace zuda_gl {

using Pixel = std::array<std::uint8_t, 4>;

inline geometry::Size<geometry::DevicePixels> device_size(int width, int height) {
  return {geometry::DevicePixels(width), geometry::DevicePixels(height)};
}

inline std::unique_ptr<GlRenderer> offscreen_renderer(int width, int height, bool opaque = false,
                                                      std::shared_ptr<InstanceBufferStore> store = nullptr) {
  auto device = testing::test_device();
  if (!store) store = create_instance_buffer_store(device);
  auto renderer = GlRenderer::offscreen(device, std::move(store), {device_size(width, height), opaque});
  if (!renderer) ADD_FAILURE() << renderer.error().report();
  return renderer ? *std::move(renderer) : nullptr;
}

// A frame of one Y'CbCr colour.
inline std::shared_ptr<const zuda::scene::YCbCrFrame> uniform_frame(int width, int height, std::uint8_t y,
                                                                   std::uint8_t cb, std::uint8_t cr) {
  const auto size = device_size(width, height);
  const auto chroma = zuda::scene::YCbCrFrame::chroma_size_for(size);
  std::vector<std::uint8_t> chroma_plane;
  for (int sample = 0; sample < chroma.width.value * chroma.height.value; ++sample) {
    chroma_plane.push_back(cb);
    chroma_plane.push_back(cr);
  }
  return zuda::scene::YCbCrFrame::from_planes(size, std::vector<std::uint8_t>(std::size_t(width * height), y),
                                              std::move(chroma_plane))
      .value();
}

// An atlas key for a monochrome (glyph) tile.
inline zuda::platform::AtlasEntryKey glyph_key(std::uint32_t glyph) {
  zuda::gplyph::RenderGlyphParams params;
  params.glyph_id = zuda::gplyph::GlyphId{glyph};
  params.font_size = geometry::Pixels(12);
  params.scale_factor = 1.0f;
  return params;
}

// The tile of `bytes` (one per pixel for a monochrome key, blue-green-red-
// alpha for a polychrome one) under `key`.
inline zuda::scene::AtlasTile insert(zuda::platform::PlatformAtlas& atlas, const zuda::platform::AtlasEntryKey& key,
                                     int width, int height, std::vector<std::uint8_t> bytes) {
  auto tile = atlas.get_or_insert_with(key, [&]() -> zuda::platform::PlatformAtlas::BuildResult {
    return zuda::platform::AtlasBitmap{device_size(width, height), std::move(bytes)};
  });
  EXPECT_TRUE(tile && *tile);
  return tile && *tile ? **tile : zuda::scene::AtlasTile{};
}

// The image as rows of letters: '.' transparent, 'R' red, 'G' green, 'B'
// blue, 'W' white, 'K' black (all opaque), '?' anything else.
inline std::vector<std::string> letters(const RgbaImage& image) {
  static const std::map<Pixel, char> legend = {
      {{0, 0, 0, 0}, '.'},         {{255, 0, 0, 255}, 'R'},   {{0, 255, 0, 255}, 'G'},
      {{0, 0, 255, 255}, 'B'},     {{255, 255, 255, 255}, 'W'}, {{0, 0, 0, 255}, 'K'},
  };
  std::vector<std::string> rows;
  for (int y = 0; y < image.height(); ++y) {
    std::string row;
    for (int x = 0; x < image.width(); ++x) {
      const auto found = legend.find(image.pixel(x, y));
      row += found == legend.end() ? '?' : found->second;
    }
    rows.push_back(row);
  }
  return rows;
}

inline std::string describe(const Pixel& pixel) {
  return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) + ", " +
         std::to_string(pixel[3]) + ")";
}

// Whether every channel of the pixel at (x, y) is within `tolerance` of
// `expected`.
inline ::testing::AssertionResult pixel_near(const RgbaImage& image, int x, int y, const Pixel& expected,
                                             int tolerance = 2) {
  const Pixel actual = image.pixel(x, y);
  for (std::size_t channel = 0; channel < 4; ++channel) {
    if (std::abs(int(actual[channel]) - int(expected[channel])) > tolerance) {
      return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << describe(actual)
                                           << ", expected " << describe(expected) << " ± " << tolerance;
    }
  }
  return ::testing::AssertionSuccess();
}

// What the renderer's offscreen target shows.
inline RgbaImage shown(GlRenderer& renderer) {
  auto image = renderer.read_target();
  if (!image) ADD_FAILURE() << image.error().report();
  return image ? *std::move(image) : RgbaImage{};
}

inline zuda::scene::Scene finished(std::vector<zuda::scene::Primitive> primitives) {
  zuda::scene::Scene scene;
  for (auto& primitive : primitives) scene.insert_primitive(std::move(primitive));
  scene.finish();
  return scene;
}

// A scene of `primitives` drawn on a fresh offscreen renderer, as read back.
inline RgbaImage draw(int width, int height, std::vector<zuda::scene::Primitive> primitives) {
  auto renderer = offscreen_renderer(width, height);
  renderer->draw(finished(std::move(primitives)));
  return shown(*renderer);
}

extern const std::filesystem::path kGoldens;  // gl_goldens.cpp

inline const color::Hsla kRed = testing::rgba(1, 0, 0);
inline const color::Hsla kBlue = testing::rgba(0, 0, 1);
inline constexpr Pixel kRedPixel{255, 0, 0, 255};
inline constexpr Pixel kBluePixel{0, 0, 255, 255};
inline constexpr Pixel kWhitePixel{255, 255, 255, 255};
inline constexpr Pixel kClear{0, 0, 0, 0};

// A scrolled lane in a 256 × 128 window: a page, a list clipped to
// `clip` whose rows (a bar and, with a glyph, a word on it) move with
// `offset`, and a scrollbar thumb over the list's right edge.
inline const zuda::scene::ScaledBounds kLaneClip = testing::rect(0, 16, 224, 96);
inline constexpr std::uint64_t kLaneId = 7;

struct Lane {
  zuda::scene::ScaledBounds clip = kLaneClip;
  float offset = 16;
  int recoloured_row = -1;
  std::optional<float> thumb_top{};
  bool overlay = false;  // a translucent veil over the whole page
  color::Hsla page = testing::rgba(0.97f, 0.97f, 0.95f);
  float page_border = 0;  // reaches into the clip, which starts at the page's left edge
  bool shadow_under_page = false;  // a blurred shadow over the whole window, under the page
  std::optional<zuda::scene::AtlasTile> glyph{};
  // Where the rows' own mask ends, inside the clip (a text masking the lines
  // it paints); none: the clip alone.
  std::optional<float> rows_mask_bottom{};
};

inline zuda::scene::Scene lane_scene(const Lane& lane) {
  using namespace zuda::scene;
  Scene scene;
  if (lane.shadow_under_page) {
    Shadow shadow;
    shadow.blur_radius = geometry::ScaledPixels(12);
    shadow.element_bounds = shadow.bounds = testing::rect(0, 0, 256, 128);
    shadow.content_mask = testing::kNoClip;
    shadow.color = testing::rgba(0, 0, 0, 0.5f);
    scene.insert_primitive(shadow);
  }
  Quad page = testing::solid_quad(testing::rect(0, 0, 256, 128), lane.page);
  page.border_widths = ScaledEdges::all(geometry::ScaledPixels(lane.page_border));
  page.border_color = testing::rgba(0.3f, 0.3f, 0.3f);
  scene.insert_primitive(page);
  scene.mark_scrolled({kLaneId, lane.clip, {geometry::ScaledPixels(0), geometry::ScaledPixels(lane.offset)}});
  ContentMask clip{lane.clip};
  if (lane.rows_mask_bottom) clip.bounds.size.height = geometry::ScaledPixels(*lane.rows_mask_bottom) - clip.bounds.origin.y;
  for (int row = 0; row < 12; ++row) {
    const float top = lane.offset + 20.0f * static_cast<float>(row);
    const float shade = row == lane.recoloured_row ? 0.2f : 0.5f + 0.04f * static_cast<float>(row);
    scene.insert_primitive(testing::solid_quad(testing::rect(8, top, 200, 12), testing::rgba(shade, 0.7f, 0.9f), clip));
    if (!lane.glyph) continue;
    for (int letter = 0; letter < 3 + row % 4; ++letter) {
      scene.insert_primitive(testing::glyph_sprite(testing::rect(12.0f + 7.0f * static_cast<float>(letter), top + 2, 6, 8),
                                                   testing::rgba(0.1f, 0.1f, 0.2f), *lane.glyph, clip));
    }
  }
  if (lane.thumb_top) {
    scene.insert_primitive(testing::solid_quad(testing::rect(216, *lane.thumb_top, 6, 30), testing::rgba(0.4f, 0.4f, 0.4f)));
  }
  if (lane.overlay) scene.insert_primitive(testing::solid_quad(testing::rect(0, 0, 256, 128), testing::rgba(0, 0, 0, 0.3f)));
  scene.finish();
  return scene;
}

}  // namespace zuda_gl
