/*
 * Paints a Style into a test window and checks which primitives reach the next frame's scene. The
 * tests fill in a Style and call paint with bounds, the window's paint context and a callback that
 * draws the content. Geometry and colour are then checked on the quad list, while painted_kinds
 * gives the sequence across quads, shadows and underlines.
 */
#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "geometry/rems.h"
#include "window/paint_fixture.h"
#include "zuda/scene/scene.h"
#include "zuda/style/style.h"

namespace zuda::tests {
namespace {

using geometry::Corners;
using geometry::Pixels;
using geometry::px;
using scene::PrimitiveKind;
using style::Style;
using window::Window;

constexpr color::Hsla kRed{0.0f, 1.0f, 0.5f, 1.0f};

// The kinds of the primitives painted, in painting sequence.
std::vector<PrimitiveKind> painted_kinds(const scene::Scene& scene) {
  std::vector<PrimitiveKind> kinds;
  for (const scene::PaintOperation& op : scene.paint_operations()) {
    // The cast relies on PrimitiveKind listing its values in the same order as the alternatives of
    // Primitive. Operations of another type are left out.
    if (const auto* primitive = std::get_if<scene::Primitive>(&op)) kinds.push_back(PrimitiveKind(primitive->index()));
  }
  return kinds;
}

TEST(StylePaint, CornerRadiiAreClampedToHalfTheShorterSide) {
  PaintFixture f;
  f.in_window([](Window& window, App&) {
    Style style;
    style.background = kRed;
    // The shorter side is 20, so no radius may exceed 10: 1 rem comes out above that and is cut to
    // 10, while 4 px stays as it is.
    style.corner_radii = {geometry::rems(1), geometry::rems(1), px(4), geometry::rems(1)};
    style.paint(rect(0, 0, 40, 20), window.paint_context(), [] {});
    const auto quads = window.next_frame().scene.quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].corner_radii, (Corners<Pixels>{px(10), px(10), px(4), px(10)}.scale(1.0f)));
    EXPECT_EQ(quads[0].fill, scene::Fill::from(kRed));
    EXPECT_EQ(quads[0].border_widths, geometry::Edges<geometry::ScaledPixels>{});
  });
}

TEST(StylePaint, ATransparentSolidPaintsNothingButATransparentGradientDoes) {
  const color::Hsla clear{0.3f, 0.5f, 0.5f, 0.0f};
  const struct {
    const char* name;
    style::Background background;
    std::size_t quads;
  } cases[] = {
      {"transparent solid", clear, 0},
      {"transparent gradient", scene::LinearGradient{90.0f, scene::ColorSpace::Srgb, {{{0.0f, clear}, {1.0f, clear}}}}, 1},
      {"slash pattern", scene::SlashPattern{kRed, 4.0f}, 1},
  };
  for (const auto& c : cases) {
    // A new fixture per case keeps quads of earlier cases out of the count.
    PaintFixture f;
    f.in_window([&](Window& window, App&) {
      Style style;
      style.background = c.background;
      style.paint(rect(0, 0, 40, 20), window.paint_context(), [] {});
      EXPECT_EQ(window.next_frame().scene.quads().size(), c.quads) << c.name;
    });
  }
}

TEST(StylePaint, OneBorderSidePaintsTheQuadUnderFourBands) {
  PaintFixture f;
  f.in_window([](Window& window, App&) {
    Style style;
    style.border_color = kRed;
    style.paint(rect(0, 0, 100, 50), window.paint_context(), [] {});
    EXPECT_TRUE(window.next_frame().scene.quads().empty()) << "a colour without widths paints no border";

    style.border_widths.top = px(2);
    style.corner_radii.top_left = px(3);
    style.paint(rect(0, 0, 100, 50), window.paint_context(), [] {});
    const auto quads = window.next_frame().scene.quads();
    // Only the top has a width, yet the side bands are 2 wide as well, since they take the widest
    // side. They fill the height between the top and bottom bands: 50 - 3 - 3 = 44.
    ASSERT_EQ(quads.size(), 4u);
    // The band is as deep as the widest side or the largest radius (3).
    const scene::ScaledBounds bands[] = {scaled_rect(0, 0, 100, 3), scaled_rect(98, 3, 2, 44),
                                         scaled_rect(0, 47, 100, 3), scaled_rect(0, 3, 2, 44)};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(quads[i].content_mask.bounds, bands[i]) << i;
      // The four quads all carry the full bounds; only the content mask narrows each one to its
      // band.
      EXPECT_EQ(quads[i].bounds, scaled_rect(0, 0, 100, 50)) << i;
      EXPECT_EQ(quads[i].border_color, kRed) << i;
      // A clear fill keeps the border quads from covering the content, which is painted before
      // them.
      EXPECT_EQ(quads[i].fill.color.a, 0.0f) << i;
      EXPECT_EQ(quads[i].border_widths.top, geometry::ScaledPixels(2)) << i;
    }
  });
}

TEST(StylePaint, ShadowsFollowTheBackgroundAndTheBorderFollowsTheContent) {
  PaintFixture f;
  f.in_window([](Window& window, App&) {
    Style style;
    style.background = kRed;
    style.box_shadow = {style::BoxShadow{.blur_radius = px(2), .color = kRed}};
    style.border_color = kRed;
    style.border_widths.left = px(1);
    style.outline_color = kRed;
    style.outline_width = px(2);
    style.paint(rect(10, 10, 100, 50), window.paint_context(), [&] {
      window.paint_underline({px(10), px(10)}, px(20), style::UnderlineStyle{px(1), kRed});
    });
    // In sequence: the background, its shadow, the underline from the content callback, four
    // border bands and the outline.
    EXPECT_EQ(painted_kinds(window.next_frame().scene),
              (std::vector{PrimitiveKind::Quad, PrimitiveKind::Shadow, PrimitiveKind::Underline, PrimitiveKind::Quad,
                           PrimitiveKind::Quad, PrimitiveKind::Quad, PrimitiveKind::Quad, PrimitiveKind::Quad}));
    // The border is 1 wide and on the left only, so a width of 2 on both left and top shows that
    // the last quad is the outline.
    const scene::Quad& outline = window.next_frame().scene.quads().back();
    EXPECT_EQ(outline.border_widths.left, geometry::ScaledPixels(2));
    EXPECT_EQ(outline.border_widths.top, geometry::ScaledPixels(2));
    EXPECT_EQ(outline.fill.color.a, 0.0f);
  });
}

}  // namespace
}  // namespace zuda::tests
