// Shadows and underlines as drawn on llvmpipe: blur fall-off, where outer and
// inset shadows may paint, hard edges, straight and wavy lines.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "gl_support.h"
#include "zuda_gl/testing/golden.h"

namespace zuda_gl {
namespace {

using namespace zuda::scene;
using geometry::ScaledPixels;
using testing::rect;
using testing::rgba;
using testing::solid_quad;

// Builds a shadow from the box that casts it (`element`) and the rectangle it falls as (`cast`),
// both with the same corner radius on all four corners. The tests shift or shrink `cast` against
// `element` to stand for an offset or a spread.
Shadow shadow(const ScaledBounds& element, const ScaledBounds& cast, float blur, bool inset = false,
              float radius = 0) {
  Shadow result;
  result.inset = inset ? 1 : 0;
  result.blur_radius = ScaledPixels(blur);
  result.element_bounds = element;
  result.bounds = cast;
  const ScaledPixels r(radius);
  result.element_corner_radii = {r, r, r, r};
  result.corner_radii = {r, r, r, r};
  result.content_mask = testing::kNoClip;
  // Opaque black over the transparent target changes only alpha, so the alpha read back is the
  // shadow's strength at that pixel.
  result.color = rgba(0, 0, 0);
  return result;
}

// Height and thickness are passed separately because a wavy line needs room to swing: the wavy
// cases below give bounds three times as tall as the thickness, while straight ones have both
// equal.
Underline underline(const ScaledBounds& bounds, float thickness, bool wavy) {
  Underline result;
  result.bounds = bounds;
  result.content_mask = testing::kNoClip;
  result.color = rgba(0, 0, 1);
  result.thickness = ScaledPixels(thickness);
  result.wavy = wavy ? 1 : 0;
  return result;
}

std::uint8_t alpha(const RgbaImage& image, int x, int y) { return image.pixel(x, y)[3]; }

TEST(GlShadowShading, OuterShadowsFadeAwayFromTheEdgeAndLeaveTheElementAlone) {
  const ScaledBounds element = rect(20, 20, 20, 20);
  const RgbaImage image = draw(60, 60, {shadow(element, element, 8)});
  // The element covers 20 to 39 on both axes, so 30 runs through its middle. The scene is
  // symmetric, and the vertical checks reuse this number as their column.
  const int row = 30;
  // Under the element: nothing; just outside: about half.
  for (int x = 21; x < 39; ++x) EXPECT_EQ(alpha(image, x, row), 0) << x;
  // Pixel 40 has its centre at 40.5, half a pixel past the edge, so it should fall a little short
  // of half of 255.
  EXPECT_NEAR(alpha(image, 40, row), 116, 12);
  // Outwards on every side, never rising, and gone well before the reach.
  for (int step = 0; step < 19; ++step) {
    // The last step, 18, compares pixels 58 and 59 on one side and 1 and 0 on the other, which are
    // the ends of the 60 px image; a longer loop would read outside it. Equality is allowed
    // because the faint tail rounds to equal bytes.
    EXPECT_GE(alpha(image, 40 + step, row), alpha(image, 41 + step, row)) << "right " << step;
    EXPECT_GE(alpha(image, 19 - step, row), alpha(image, 18 - step, row)) << "left " << step;
    EXPECT_GE(alpha(image, row, 40 + step), alpha(image, row, 41 + step)) << "down " << step;
    EXPECT_GE(alpha(image, row, 19 - step), alpha(image, row, 18 - step)) << "up " << step;
  }
  // 18.5 px past the edge; one level of 255 is tolerated as residue.
  EXPECT_LE(alpha(image, 58, row), 1);
  // The checks above would also pass for a flat shadow, so this one demands a real slope: more
  // than 20 levels between 4.5 and 8.5 px out.
  EXPECT_GT(alpha(image, 44, row), alpha(image, 48, row) + 20);
}

TEST(GlShadowShading, InsetShadowsDrawOnlyInsideTheElement) {
  const ScaledBounds element = rect(10, 10, 30, 30);
  // Spread 4: the cast rectangle shrinks by 4 on every side.
  const RgbaImage image = draw(50, 50, {shadow(element, rect(14, 14, 22, 22), 4, true, 6)});
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 50; ++x) {
      // The element's rectangle is half open, 10 to 39 on each axis. Its rounded corners count as
      // inside here, so pixels cut off by the radius are not checked.
      const bool inside = x >= 10 && x < 40 && y >= 10 && y < 40;
      if (!inside) {
        EXPECT_EQ(alpha(image, x, y), 0) << x << ", " << y;
      }
    }
  }
  // Darkest at the element's edge, fading to nothing in the middle.
  EXPECT_GT(alpha(image, 10, 25), 200);
  // The cast rectangle's left edge is at x = 14. Pixel 10 lies 3.5 px outside it, pixel 13 half a
  // pixel outside and pixel 16 2.5 px inside, so the three samples straddle the blurred edge.
  EXPECT_GT(alpha(image, 10, 25), alpha(image, 13, 25));
  EXPECT_GT(alpha(image, 13, 25), alpha(image, 16, 25));
  // At least 10.5 px inside every edge of the cast rectangle, more than twice the blur radius, so
  // exactly zero is expected.
  EXPECT_EQ(alpha(image, 25, 25), 0);
}

TEST(GlShadowShading, NoBlurIsAOnePixelStep) {
  // Moved 4 px right and down from its element.
  const RgbaImage image = draw(30, 30, {shadow(rect(6, 6, 12, 12), rect(10, 10, 12, 12), 0)});
  // Row 20 is below the element, which ends at row 17, but within the shadow's rows 10 to 21, so
  // the element hides nothing here.
  const int row = 20;
  // The shadow covers columns 10 to 21. Going from 255 to 0 between neighbours leaves no room for
  // a half-covered pixel.
  EXPECT_EQ(alpha(image, 21, row), 255);
  EXPECT_EQ(alpha(image, 22, row), 0);
  EXPECT_EQ(alpha(image, 12, 21), 255);
  EXPECT_EQ(alpha(image, 12, 22), 0);
  EXPECT_EQ(alpha(image, 12, 12), 0);  // under the element
  // Column 18 is the first one right of the element, so the shadow is at full strength directly
  // beside the part left out under it.
  EXPECT_EQ(alpha(image, 18, 12), 255);
}

TEST(GlShadowShading, ShadowsUnderRoundedBoxes) {
  const auto box = [](const ScaledBounds& bounds, color::Hsla color, float radius) {
    Quad quad = solid_quad(bounds, color);
    const ScaledPixels r(radius);
    quad.corner_radii = {r, r, r, r};
    return quad;
  };
  // The element bounds repeat the box painted after the shadow, and the radius matches too, so
  // that the area the shadow leaves out lines up with the box.
  Shadow soft = shadow(rect(8, 8, 24, 20), rect(10, 12, 24, 20), 10, false, 6);
  soft.color = rgba(0, 0, 0, 0.5f);
  Shadow hard = shadow(rect(44, 8, 24, 20), rect(47, 11, 24, 20), 0, false, 6);
  hard.color = rgba(0.2f, 0.2f, 0.6f, 0.6f);
  Shadow inset = shadow(rect(8, 38, 60, 20), rect(12, 42, 52, 12), 6, true, 8);
  inset.color = rgba(0.4f, 0, 0, 0.8f);
  // Primitives paint in list order: each outer shadow comes before its box, while the inset one
  // comes after, since its box would otherwise cover it.
  EXPECT_TRUE(testing::matches_golden(draw(80, 64,
                                           {
                                               solid_quad(rect(0, 0, 80, 64), rgba(1, 1, 1)),
                                               soft,
                                               box(rect(8, 8, 24, 20), rgba(0.95f, 0.8f, 0.3f), 6),
                                               hard,
                                               box(rect(44, 8, 24, 20), rgba(0.6f, 0.8f, 1), 6),
                                               box(rect(8, 38, 60, 20), rgba(0.9f, 0.9f, 0.85f), 8),
                                               inset,
                                           }),
                                      kGoldens / "shadows.png"));
}

TEST(GlLineShading, AStraightUnderlineFillsItsThickness) {
  const RgbaImage image = draw(24, 12, {underline(rect(2, 5, 20, 2), 2, false)});
  for (int y = 0; y < 12; ++y) {
    const bool line = y == 5 || y == 6;
    // The comparison is exact, so rows 5 and 6 must be fully covered and no coverage may spill
    // into rows 4 or 7.
    EXPECT_EQ(image.pixel(12, y), (line ? Pixel{0, 0, 255, 255} : Pixel{0, 0, 0, 0})) << y;
  }
}

TEST(GlLineShading, AWavyUnderlineStaysInItsBoundsAndCrossesItsCentreLine) {
  // Thickness 2: bounds 6 tall, from row 4 to row 9; the centre line at y = 7.
  const RgbaImage image = draw(40, 14, {underline(rect(0, 4, 40, 6), 2, true)});
  int above = 0;
  int below = 0;
  for (int x = 0; x < 40; ++x) {
    double weight = 0;
    double moment = 0;
    for (int y = 0; y < 14; ++y) {
      const int a = alpha(image, x, y);
      if (y < 4 || y > 9) {
        EXPECT_EQ(a, 0) << x << ", " << y;
      }
      weight += a;
      // Weighting each row's centre by its alpha gives the height of the line's middle in this
      // column. Equal alpha in rows 6 and 7 gives (6.5 + 7.5) / 2 = 7, the centre line.
      moment += a * (y + 0.5);
    }
    // Must stop the test here: a zero weight would make the division below yield NaN, which fails
    // both comparisons and would drop the column unnoticed.
    ASSERT_GT(weight, 0) << "a gap in the line at " << x;
    const double middle = moment / weight;
    // Columns within half a pixel of the centre line count for neither side, so a straight line at
    // y = 7 would leave both counters at zero.
    if (middle < 6.5) ++above;
    if (middle > 7.5) ++below;
  }
  EXPECT_GT(above, 5);
  EXPECT_GT(below, 5);
}

TEST(GlLineShading, StraightAndWavyLines) {
  Underline strikethrough = underline(rect(4, 4, 56, 1), 1, false);
  strikethrough.color = rgba(0.1f, 0.1f, 0.1f);
  // Three times the thickness in height, as for the thicker wave below, so both waves have the
  // same proportions.
  Underline wavy_thin = underline(rect(4, 10, 56, 3), 1, true);
  wavy_thin.color = rgba(0.9f, 0.1f, 0.1f);
  Underline wavy_thick = underline(rect(4, 18, 56, 6), 2, true);
  Underline thick = underline(rect(4, 28, 56, 3), 3, false);
  thick.color = rgba(0.1f, 0.6f, 0.2f, 0.7f);
  EXPECT_TRUE(testing::matches_golden(
      draw(64, 34, {solid_quad(rect(0, 0, 64, 34), rgba(1, 1, 1)), strikethrough, wavy_thin, wavy_thick, thick}),
      kGoldens / "lines.png"));
}

}  // namespace
}  // namespace zuda_gl
