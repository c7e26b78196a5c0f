/*
 * Takes a small element tree by hand through layout, prepaint and paint, in that order and on the
 * same root, then compares the quads and glyph sprites in the next frame's scene with positions
 * worked out in device pixels. It does so at scales 1 and 2, because the text baseline falls
 * between pixels and is cut differently at each. Glyph bounds and atlas tiles are looked up with
 * parameters the test builds itself, so a wrong font, size, scale or subpixel variant in painting
 * shows up as well.
 */
#include <gtest/gtest.h>

#include <vector>

#include "window/paint_fixture.h"
#include "zuda/element/any_element.h"
#include "zuda/element/into_element.h"
#include "zuda/scene/scene.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/text_system/text_system.h"

namespace zuda::tests {
namespace {

using geometry::AvailableSpace;
using geometry::DevicePixels;
using geometry::px;
using geometry::ScaledPixels;
using style::Style;
using zuda::testing::StyledTestElement;
using window::Window;

constexpr color::Hsla kWhite{0.0f, 0.0f, 1.0f, 1.0f};
constexpr color::Hsla kTreeRed{0.0f, 1.0f, 0.5f, 1.0f};

// A white page with 10 px of padding holding a red 100 × 20 box and, below
// it, the text "Hi" in 16 px type (8 px advances, 26 px lines, baseline
// 12.8 + (26 − 16) / 2 = 17.8 below the line's top).
element::AnyElement page() {
  // No size is set: the width comes from the 300 px on offer, the height from the padding and the
  // children.
  Style page_style;
  page_style.background = kWhite;
  page_style.padding = {px(10), px(10), px(10), px(10)};
  Style box_style;
  box_style.background = kTreeRed;
  box_style.size = {px(100), px(20)};
  // The text element has no background, so it adds glyph sprites but no third quad.
  Style text_style;
  text_style.text.color = kTreeRed;
  return element::into_any_element(StyledTestElement(page_style)
                                       .child(StyledTestElement(box_style))
                                       .child(StyledTestElement(text_style).child("Hi")));
}

TEST(PaintTree, BoxesAndTextLandOnTheirDevicePixels) {
  const struct {
    float scale;
    float baseline;  // 30 + 17.8 in device pixels, to a quarter pixel, cut into its whole and quarters
    std::uint8_t variant;
  } cases[] = {{1.0f, 47, 3}, {2.0f, 95, 2}};  // 47.8 → 47.75; 95.6 → 95.5
  for (const auto& c : cases) {
    // A new fixture for each scale keeps one pass's quads and sprites out of the other's counts.
    PaintFixture f;
    f.test_window().set_scale_factor(c.scale);
    f.in_window([&](Window& window, App& app) {
      element::AnyElement root = page();
      (void)root.layout_as_root(AvailableSpace::definite_size({px(300), px(200)}), window, app);
      (void)root.prepaint_at({}, window, app);
      root.paint(window, app);

      const float s = c.scale;
      const auto quads = window.next_frame().scene.quads();
      ASSERT_EQ(quads.size(), 2u) << s;
      EXPECT_EQ(quads[0].bounds, scaled_rect(0, 0, 300 * s, 66 * s)) << s;  // 10 + 20 + 26 + 10 high
      EXPECT_EQ(quads[1].bounds, scaled_rect(10 * s, 10 * s, 100 * s, 20 * s)) << s;

      const auto sprites = window.next_frame().scene.monochrome_sprites();
      ASSERT_EQ(sprites.size(), 2u) << s;
      const font::FontId font = app.text_system()->resolve_font(system_ui_font());
      const char glyphs[] = {'H', 'i'};
      for (std::size_t i = 0; i < 2; ++i) {
        // The character code doubles as the glyph id here. The horizontal variant is 0 because
        // both glyphs start on whole pixels; only the baseline has a fraction.
        const gplyph::RenderGlyphParams params{font, gplyph::GlyphId{static_cast<std::uint32_t>(glyphs[i])}, px(16),
                                               {0, c.variant}, s, false};
        const geometry::Bounds<DevicePixels> raster = *app.text_system()->raster_bounds(params);
        // H starts at 10 and i one 8 px advance later at 18, which makes 20 and 36 at scale 2.
        const float x = (10 + 8 * i) * s;  // whole device pixels at both scales
        // Raster bounds are relative to the glyph's origin, so they are added to the pen position.
        EXPECT_EQ(sprites[i].bounds.origin.x, ScaledPixels(x) + ScaledPixels(raster.origin.x)) << s << " " << i;
        EXPECT_EQ(sprites[i].bounds.origin.y, ScaledPixels(c.baseline) + ScaledPixels(raster.origin.y)) << s;
        EXPECT_EQ(sprites[i].color, kTreeRed);
        // The tile is in the window's atlas (a hit, nothing rasterised again).
        const auto tile = window.sprite_atlas()->get_or_insert_with(
            params, []() -> platform::PlatformAtlas::BuildResult { return std::unexpected(xstd::Error("not in the atlas")); });
        // A miss would run the builder and return its error, so a value means that painting stored
        // the glyph under these same parameters.
        ASSERT_TRUE(tile.has_value()) << s;
        EXPECT_EQ(sprites[i].tile, **tile);
      }
    });
  }
}

}  // namespace
}  // namespace zuda::tests
