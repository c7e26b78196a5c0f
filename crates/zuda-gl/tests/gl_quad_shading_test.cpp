// Quads as drawn on llvmpipe: rounded corners, borders, dashes, gradients and
// slash patterns, checked pixel by pixel against what the geometry predicts,
// and together in one golden image.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "gl_support.h"
#include "zuda/style/style.h"
#include "zuda_gl/testing/golden.h"

namespace zuda_gl {
namespace {

using namespace zuda::scene;
using geometry::ScaledPixels;
using testing::rect;
using testing::rgba;
using testing::solid_quad;

const color::Hsla kWhite = rgba(1, 1, 1);

ScaledCorners radii(float top_left, float top_right, float bottom_right, float bottom_left) {
  return {ScaledPixels(top_left), ScaledPixels(top_right), ScaledPixels(bottom_right), ScaledPixels(bottom_left)};
}

ScaledEdges widths(float top, float right, float bottom, float left) {
  return {ScaledPixels(top), ScaledPixels(right), ScaledPixels(bottom), ScaledPixels(left)};
}

Quad bordered_quad(const ScaledBounds& bounds, color::Hsla fill, color::Hsla border, const ScaledEdges& border_widths,
                   zuda::style::BorderStyle style = zuda::style::BorderStyle::Solid) {
  Quad quad = solid_quad(bounds, fill);
  quad.border_color = border;
  quad.border_widths = border_widths;
  quad.border_style = static_cast<std::uint32_t>(style);
  return quad;
}

Quad gradient_quad(const ScaledBounds& bounds, const Fill& fill) {
  Quad quad = solid_quad(bounds, kRed);
  quad.fill = fill;
  return quad;
}

Fill linear_gradient(float angle, ColorSpace space, color::Hsla from, color::Hsla to) {
  return Fill::from(LinearGradient{angle, space, {{{0.0f, from}, {1.0f, to}}}});
}

Fill radial_gradient(RadialGradientShape shape, color::Hsla from, color::Hsla to) {
  return Fill::from(RadialGradient{ColorSpace::Srgb, {{{0.0f, from}, {1.0f, to}}}, shape});
}

// ---- Reference colour arithmetic -----------------------------------------------

std::array<double, 3> oklab_from_srgb(std::array<double, 3> srgb) {
  for (auto& c : srgb) c = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  const auto [r, g, b] = srgb;
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

std::array<double, 3> srgb_from_oklab(const std::array<double, 3>& lab) {
  const auto [big_l, a, b] = lab;
  const double l = std::pow(big_l + 0.3963377774 * a + 0.2158037573 * b, 3);
  const double m = std::pow(big_l - 0.1055613458 * a - 0.0638541728 * b, 3);
  const double s = std::pow(big_l - 0.0894841775 * a - 1.2914855480 * b, 3);
  std::array<double, 3> rgb{4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
                            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
                            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
  for (auto& c : rgb) {
    c = std::max(c, 0.0);
    c = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
  }
  return rgb;
}

Pixel opaque_pixel(const std::array<double, 3>& rgb) {
  const auto byte = [](double c) { return std::uint8_t(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
  return {byte(rgb[0]), byte(rgb[1]), byte(rgb[2]), 255};
}

// ---- Shapes and borders --------------------------------------------------------

TEST(GlQuadShading, RoundedCornersCutTheBoxAndTheCentreShowsTheFill) {
  Quad quad = solid_quad(rect(2, 2, 40, 30), kRed);
  quad.corner_radii = radii(10, 10, 10, 10);
  const RgbaImage image = draw(44, 34, {quad});
  EXPECT_EQ(image.pixel(22, 17), kRedPixel);
  // The corner circles are centred 10 px in from each corner. The corner
  // pixel lies 13.4 px from its centre; the one three steps in along the
  // diagonal 9.2 px, so it is wholly inside.
  const struct {
    int x, y;
    Pixel expected;
  } corners[] = {{2, 2, kClear},   {5, 5, kRedPixel},   {41, 2, kClear},  {38, 5, kRedPixel},
                 {41, 31, kClear}, {38, 28, kRedPixel}, {2, 31, kClear},  {5, 28, kRedPixel}};
  for (const auto& corner : corners) EXPECT_TRUE(pixel_near(image, corner.x, corner.y, corner.expected, 0));
  // Straight edges are exact: the first and last columns and rows are full
  // between the corners, and nothing spills out.
  EXPECT_EQ(image.pixel(2, 17), kRedPixel);
  EXPECT_EQ(image.pixel(41, 17), kRedPixel);
  EXPECT_EQ(image.pixel(22, 2), kRedPixel);
  EXPECT_EQ(image.pixel(22, 31), kRedPixel);
  EXPECT_EQ(image.pixel(1, 17), kClear);
  EXPECT_EQ(image.pixel(42, 17), kClear);
}

TEST(GlQuadShading, FourCornersTakeTheirOwnRadius) {
  Quad quad = solid_quad(rect(0, 0, 40, 40), kRed);
  quad.corner_radii = radii(0, 4, 12, 20);
  const RgbaImage image = draw(40, 40, {quad});
  // Distances from each corner circle's centre to the pixel centres.
  EXPECT_EQ(image.pixel(0, 0), kRedPixel);   // square
  EXPECT_EQ(image.pixel(39, 0), kClear);     // 4.9 px from (36, 4)
  EXPECT_EQ(image.pixel(37, 2), kRedPixel);  // 2.1 px from it
  EXPECT_EQ(image.pixel(37, 37), kClear);    // 13.4 px from (28, 28)
  EXPECT_EQ(image.pixel(33, 33), kRedPixel); // 7.8 px from it
  EXPECT_EQ(image.pixel(4, 35), kClear);     // 21.9 px from (20, 20)
  EXPECT_EQ(image.pixel(8, 32), kRedPixel);  // 17.0 px from it
}

TEST(GlQuadShading, ARadiusPastHalfTheShorterSideDrawsAsThatHalf) {
  Quad pill = solid_quad(rect(0, 0, 40, 20), kRed);
  pill.corner_radii = radii(10, 10, 10, 10);
  Quad oversized = pill;
  oversized.corner_radii = radii(100, 100, 100, 100);
  const RgbaImage expected = draw(40, 20, {pill});
  const RgbaImage actual = draw(40, 20, {oversized});
  EXPECT_EQ(actual.pixels, expected.pixels);
  EXPECT_EQ(actual.pixel(20, 10), kRedPixel);
}

TEST(GlQuadShading, EachSideShowsItsBorderWidthBeforeTheFill) {
  const RgbaImage image = draw(24, 20, {bordered_quad(rect(2, 2, 20, 16), kRed, kBlue, widths(1, 2, 3, 4))});
  const int middle_row = 10;
  const int middle_column = 12;
  // Left 4 and right 2 columns along the middle row, top 1 and bottom 3 rows
  // down the middle column.
  for (int x = 2; x < 22; ++x) {
    const bool border = x < 2 + 4 || x >= 22 - 2;
    EXPECT_TRUE(pixel_near(image, x, middle_row, border ? kBluePixel : kRedPixel, 0));
  }
  for (int y = 2; y < 18; ++y) {
    const bool border = y < 2 + 1 || y >= 18 - 3;
    EXPECT_TRUE(pixel_near(image, middle_column, y, border ? kBluePixel : kRedPixel, 0));
  }
  EXPECT_EQ(image.pixel(1, middle_row), kClear);
  EXPECT_EQ(image.pixel(middle_column, 18), kClear);
}

TEST(GlQuadShading, TheInnerBorderEdgeFollowsTheOuterCurve) {
  Quad quad = bordered_quad(rect(0, 0, 40, 40), kRed, kBlue, widths(4, 4, 4, 4));
  quad.corner_radii = radii(16, 16, 16, 16);
  const RgbaImage image = draw(40, 40, {quad});
  // Along the top left corner's diagonal, from the corner circle's centre
  // (16, 16): the outer edge at 16 px, the inner one at 12 px.
  const auto along_diagonal = [&](double distance) {
    const int at = int(std::floor(16 - distance / std::sqrt(2.0)));
    return image.pixel(at, at);
  };
  EXPECT_EQ(along_diagonal(10), kRedPixel);
  EXPECT_EQ(along_diagonal(14), kBluePixel);
  EXPECT_EQ(along_diagonal(18), kClear);
}

TEST(GlQuadShading, DashedBordersAlternateDashesAndGapsAlongEverySide) {
  const RgbaImage image = draw(
      44, 34, {bordered_quad(rect(2, 2, 40, 30), kWhite, kBlue, widths(2, 2, 2, 2), zuda::style::BorderStyle::Dashed)});
  // A 2 px border has dashes of 4 px and gaps of 2 px: on the 40 px top
  // side seven dashes fit exactly, from corner to corner.
  for (int x = 2; x < 42; ++x) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(pixel_near(image, x, 2, (x - 2) % 6 < 4 ? kBluePixel : kWhitePixel, 0));
  }
  // The other sides: blue and white alternate, a dash at each end (dashes
  // stretched to fit end in partly covered pixels, which are skipped).
  const auto runs = [&](int x0, int y0, int dx, int dy, int count) {
    std::string colours;
    for (int i = 0; i < count; ++i) {
      const Pixel pixel = image.pixel(x0 + i * dx, y0 + i * dy);
      if (pixel != kBluePixel && pixel != kWhitePixel) continue;
      const char colour = pixel == kBluePixel ? 'B' : 'W';
      if (colours.empty() || colours.back() != colour) colours += colour;
    }
    return colours;
  };
  EXPECT_EQ(runs(41, 2, 0, 1, 30), "BWBWBWBWB");  // right: five dashes over 30 px
  EXPECT_EQ(runs(2, 31, 1, 0, 40), "BWBWBWBWBWBWB");
  EXPECT_EQ(runs(2, 2, 0, 1, 30), "BWBWBWBWB");
  // Inside the border the fill.
  EXPECT_EQ(image.pixel(22, 17), kWhitePixel);
}

TEST(GlQuadShading, ATransparentFillLeavesOnlyTheBorder) {
  const RgbaImage image =
      draw(10, 10, {bordered_quad(rect(0, 0, 10, 10), rgba(0, 0, 1, 0), kBlue, widths(2, 2, 2, 2))});
  EXPECT_EQ(image.pixel(1, 5), kBluePixel);
  EXPECT_EQ(image.pixel(5, 5), kClear);
}

// ---- Fills -----------------------------------------------------------------------

TEST(GlQuadShading, LinearGradientsRunAlongTheirAngleFromStopToStop) {
  const struct {
    const char* name;
    float angle;
    int first_x, first_y, last_x, last_y;
  } cases[] = {
      {"90° runs left to right", 90, 0, 4, 63, 4},
      {"180° runs top to bottom", 180, 32, 0, 32, 63},
      {"0° runs bottom to top", 0, 32, 63, 32, 0},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const RgbaImage image =
        draw(64, 64, {gradient_quad(rect(0, 0, 64, 64), linear_gradient(each.angle, ColorSpace::Srgb, kRed, kBlue))});
    // Half a pixel into a 64 px gradient: within 1/128 of the stop.
    EXPECT_TRUE(pixel_near(image, each.first_x, each.first_y, kRedPixel, 3));
    EXPECT_TRUE(pixel_near(image, each.last_x, each.last_y, kBluePixel, 3));
  }
}

TEST(GlQuadShading, GradientMidpointsFollowTheirColourSpace) {
  const RgbaImage srgb =
      draw(64, 2, {gradient_quad(rect(0, 0, 64, 2), linear_gradient(90, ColorSpace::Srgb, kRed, kBlue))});
  const RgbaImage oklab =
      draw(64, 2, {gradient_quad(rect(0, 0, 64, 2), linear_gradient(90, ColorSpace::Oklab, kRed, kBlue))});
  // Pixels 31 and 32 straddle the middle: t = 31.5 / 64 and 32.5 / 64.
  const auto srgb_at = [](double t) { return opaque_pixel({1 - t, 0, t}); };
  const auto oklab_at = [](double t) {
    const auto red = oklab_from_srgb({1, 0, 0});
    const auto blue = oklab_from_srgb({0, 0, 1});
    return opaque_pixel(srgb_from_oklab({red[0] + (blue[0] - red[0]) * t, red[1] + (blue[1] - red[1]) * t,
                                         red[2] + (blue[2] - red[2]) * t}));
  };
  for (const int x : {31, 32}) {
    const double t = (x + 0.5) / 64;
    EXPECT_TRUE(pixel_near(srgb, x, 1, srgb_at(t)));
    EXPECT_TRUE(pixel_near(oklab, x, 1, oklab_at(t)));
  }
  // The two differ plainly: Oklab's middle, about (139, 83, 164), is lighter
  // than sRGB's (125, 0, 130).
  const Pixel srgb_middle = srgb.pixel(32, 1);
  const Pixel oklab_middle = oklab.pixel(32, 1);
  EXPECT_GT(oklab_middle[1], srgb_middle[1] + 60);
  EXPECT_GT(oklab_middle[2], srgb_middle[2] + 20);
}

TEST(GlQuadShading, RadialGradientsGrowFromTheCentreToTheEdge) {
  // A 41 px box has a pixel centred on its centre.
  const RgbaImage ellipse = draw(
      61, 41, {gradient_quad(rect(0, 0, 61, 41), radial_gradient(RadialGradientShape::Ellipse, kRed, kBlue))});
  EXPECT_EQ(ellipse.pixel(30, 20), kRedPixel);
  // The ellipse meets every edge's middle at 1: the pixels there are half a
  // pixel short of it.
  const auto mixed = [](double t) { return opaque_pixel({1 - t, 0, t}); };
  EXPECT_TRUE(pixel_near(ellipse, 0, 20, mixed(30.0 / 30.5)));
  EXPECT_TRUE(pixel_near(ellipse, 30, 0, mixed(20.0 / 20.5)));
  EXPECT_TRUE(pixel_near(ellipse, 45, 20, mixed(15.0 / 30.5)));
  // A circle reaches the nearer edges; farther out it stays at stop 1.
  const RgbaImage circle = draw(
      61, 41, {gradient_quad(rect(0, 0, 61, 41), radial_gradient(RadialGradientShape::Circle, kRed, kBlue))});
  EXPECT_EQ(circle.pixel(30, 20), kRedPixel);
  EXPECT_TRUE(pixel_near(circle, 30, 0, mixed(20.0 / 20.5)));
  EXPECT_TRUE(pixel_near(circle, 45, 20, mixed(15.0 / 20.5)));
  EXPECT_EQ(circle.pixel(5, 20), kBluePixel);
}

TEST(GlQuadShading, SlashStripesRepeatWithTheirHeightAt45Degrees) {
  const float height = 4;
  const RgbaImage image =
      draw(32, 32, {gradient_quad(rect(0, 0, 32, 32), Fill::from(SlashPattern{rgba(0, 0, 0), height}))});
  // Down any column a stripe 4 px tall then a gap as tall. Pixel centres
  // sit at x + y + 1 along the diagonal; 1 to 3 is inside a stripe, 4 and 8
  // on its edges, 5 to 7 in the gap.
  for (int y = 0; y < 24; ++y) {
    for (int x = 1; x < 32; ++x) {
      const int phase = (x + y + 1) % 8;
      const int expected = phase >= 1 && phase <= 3 ? 255 : phase >= 5 ? 0 : 128;
      EXPECT_NEAR(image.pixel(x, y)[3], expected, expected == 128 ? 2 : 0) << x << ", " << y;
      EXPECT_EQ(image.pixel(x, y), image.pixel(x, y + 8)) << "repeats down";
      EXPECT_EQ(image.pixel(x, y), image.pixel(x - 1, y + 1)) << "runs at 45°";
    }
  }
}

// ---- Solid fills ----------------------------------------------------------------

// A quad of one colour is drawn by the solid-fill program; the same quad
// with a gradient whose stops are both that colour goes through the general
// program's fill. Every shape and plain border the solid program draws must
// come out the same, pixel for pixel, over a backdrop and a shadow. (Dashed
// borders are the general program's: quads.png shows them.)
TEST(GlQuadShading, TheSolidProgramDrawsWhatTheGeneralOneDraws) {
  const color::Hsla kFill = rgba(0.3f, 0.5f, 0.9f);
  const color::Hsla kBorder = rgba(0.1f, 0.2f, 0.4f);
  const auto with_radii = [](Quad quad, const ScaledCorners& corners) {
    quad.corner_radii = corners;
    return quad;
  };
  struct Case {
    const char* name;
    Quad quad;
  };
  const Case cases[] = {
      {"square", solid_quad(rect(4, 4, 24, 16), kFill)},
      {"off the pixel grid", solid_quad(rect(4.3f, 4.6f, 23.5f, 15.2f), kFill)},
      {"translucent", solid_quad(rect(4, 4, 24, 16), rgba(0.9f, 0.2f, 0.2f, 0.45f))},
      {"clipped by its content mask", solid_quad(rect(4, 4, 24, 16), kFill, ContentMask{rect(0, 0, 17.5f, 13)})},
      {"one radius", with_radii(solid_quad(rect(4, 4, 24, 16), kFill), radii(5, 5, 5, 5))},
      {"four radii", with_radii(solid_quad(rect(4, 4, 24, 16), kFill), radii(0, 3, 9, 6))},
      {"a radius past half the side", with_radii(solid_quad(rect(4, 4, 24, 16), kFill), radii(20, 20, 20, 20))},
      {"an even border", bordered_quad(rect(4, 4, 24, 16), kFill, kBorder, widths(2, 2, 2, 2))},
      {"four border widths, rounded",
       with_radii(bordered_quad(rect(4, 4, 24, 16), kFill, kBorder, widths(1, 2, 3, 4)), radii(2, 6, 9, 0))},
      {"a border wider than the box", bordered_quad(rect(4, 4, 10, 6), kFill, kBorder, widths(4, 6, 4, 6))},
      {"a translucent border",
       bordered_quad(rect(4, 4, 24, 16), kFill, rgba(0.8f, 0.3f, 0.1f, 0.5f), widths(3, 3, 3, 3))},
      {"a border on a transparent fill",
       bordered_quad(rect(4, 4, 24, 16), rgba(0, 0, 0, 0), kBorder, widths(2, 2, 2, 2))},
      {"a border on some sides", bordered_quad(rect(4, 4, 24, 16), kFill, kBorder, widths(0, 3, 1, 0))},
  };
  auto renderer = offscreen_renderer(32, 24);
  const auto draw_over_backdrop = [&](const Quad& quad) {
    Shadow shadow;
    shadow.bounds = rect(8, 8, 20, 14);
    shadow.corner_radii = radii(4, 4, 4, 4);
    shadow.blur_radius = ScaledPixels(3);
    shadow.content_mask = testing::kNoClip;
    shadow.color = rgba(0, 0, 0, 0.4f);
    renderer->draw(finished({solid_quad(rect(0, 0, 32, 24), rgba(0.96f, 0.96f, 0.94f)), shadow, quad}));
    return shown(*renderer);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.quad.fill.fill_type, FillType::Solid);
    const Quad& solid = c.quad;
    Quad general = solid;
    general.fill = linear_gradient(90, ColorSpace::Srgb, solid.fill.color, solid.fill.color);
    const RgbaImage drawn_solid = draw_over_backdrop(solid);
    EXPECT_EQ(drawn_solid, draw_over_backdrop(general)) << ::testing::PrintToString(letters(drawn_solid));
  }
}

TEST(GlQuadShading, BoxesFillsAndBordersTogether) {
  std::vector<Primitive> primitives{solid_quad(rect(0, 0, 96, 64), rgba(0.96f, 0.96f, 0.94f))};
  Quad rounded = bordered_quad(rect(4, 4, 26, 18), rgba(0.3f, 0.5f, 0.9f), rgba(0.1f, 0.2f, 0.4f), widths(1, 2, 3, 4));
  rounded.corner_radii = radii(2, 6, 9, 0);
  primitives.push_back(rounded);
  Quad dashed = bordered_quad(rect(34, 4, 26, 18), rgba(1, 1, 1), rgba(0.8f, 0.3f, 0.1f), widths(2, 2, 2, 2),
                              zuda::style::BorderStyle::Dashed);
  dashed.corner_radii = radii(6, 6, 6, 6);
  primitives.push_back(dashed);
  Quad pill = solid_quad(rect(64, 6, 28, 14), rgba(0.2f, 0.7f, 0.4f));
  pill.corner_radii = radii(7, 7, 7, 7);
  primitives.push_back(pill);
  primitives.push_back(gradient_quad(rect(4, 26, 40, 8), linear_gradient(90, ColorSpace::Srgb, kRed, kBlue)));
  primitives.push_back(gradient_quad(rect(4, 36, 40, 8), linear_gradient(90, ColorSpace::Oklab, kRed, kBlue)));
  Quad diagonal = gradient_quad(rect(4, 46, 40, 14),
                                linear_gradient(135, ColorSpace::Oklab, rgba(1, 0.8f, 0), rgba(0.5f, 0, 0.8f, 0.3f)));
  diagonal.corner_radii = radii(4, 4, 4, 4);
  primitives.push_back(diagonal);
  primitives.push_back(
      gradient_quad(rect(48, 26, 20, 20), radial_gradient(RadialGradientShape::Circle, kWhite, rgba(0, 0.4f, 0.2f))));
  primitives.push_back(gradient_quad(rect(70, 26, 22, 14),
                                     radial_gradient(RadialGradientShape::Ellipse, rgba(1, 1, 0), rgba(1, 0, 0, 0))));
  Quad stripes = gradient_quad(rect(48, 48, 44, 12), Fill::from(SlashPattern{rgba(0.2f, 0.2f, 0.2f, 0.6f), 3}));
  stripes.border_color = rgba(0.2f, 0.2f, 0.2f);
  stripes.border_widths = widths(1, 1, 1, 1);
  primitives.push_back(stripes);
  EXPECT_TRUE(testing::matches_golden(draw(96, 64, std::move(primitives)), kGoldens / "quads.png"));
}

}  // namespace
}  // namespace zuda_gl
