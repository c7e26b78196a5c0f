/*
 * Checks the numbers that style values turn into for painting: the mask an overflowing box clips
 * to, the place of an image in its bounds, and the matrix and offset of a transform. Expected
 * values are worked out by hand and compared exactly, except where rounding enters. The remaining
 * tests pin the debug texts of backgrounds and the scrollbar's defaults, so a change to either has
 * to be made here too.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include <fmt/core.h>

#include "color/hsla.h"
#include "color/rgba.h"
#include "geometry/rems.h"
#include "zuda/style/object_fit.h"
#include "zuda/style/scrollbar_style.h"
#include "zuda/style/style.h"
#include "zuda/style/transform.h"

namespace zuda::style {
namespace {

using geometry::AbsoluteLength;
using geometry::Bounds;
using geometry::DevicePixels;
using geometry::Pixels;
using geometry::px;

Bounds<Pixels> box(float x, float y, float width, float height) { return {{px(x), px(y)}, {px(width), px(height)}}; }

// No mask exists while both axes are visible. With both clipped, the border of 2 comes off each
// side of the 100 x 50 box: 100 - 4 = 96 wide and 50 - 4 = 46 high. A transparent or missing
// border colour takes nothing off, although the widths are still 2.
TEST(OverflowMask, ClippingAxesAndTheBorderInset) {
  struct Case {
    const char* name;
    Overflow x;
    Overflow y;
    std::optional<color::Hsla> border_color;
    std::optional<Bounds<Pixels>> mask;
  };
  const auto visible_border = color::black();
  const Case cases[] = {
      {"both visible", Overflow::Visible, Overflow::Visible, visible_border, std::nullopt},
      {"x hidden: the inset goes to y", Overflow::Hidden, Overflow::Visible, visible_border, box(0, 2, 100, 46)},
      {"y scroll: the inset goes to x", Overflow::Visible, Overflow::Scroll, visible_border, box(2, 0, 96, 50)},
      {"both clip", Overflow::Clip, Overflow::Hidden, visible_border, box(2, 2, 96, 46)},
      {"transparent border", Overflow::Hidden, Overflow::Hidden, color::transparent_black(), box(0, 0, 100, 50)},
      {"no border colour", Overflow::Hidden, Overflow::Hidden, std::nullopt, box(0, 0, 100, 50)},
  };
  for (const Case& c : cases) {
    Style style;
    style.overflow = {c.x, c.y};
    style.border_color = c.border_color;
    style.border_widths = geometry::Edges<AbsoluteLength>::all(AbsoluteLength(px(2)));
    const auto mask = style.overflow_mask(box(0, 0, 100, 50), px(16));
    // Also guards the dereference of c.mask below. A failed ASSERT leaves the whole test, so the
    // later cases would not run.
    ASSERT_EQ(mask.has_value(), c.mask.has_value()) << c.name;
    if (mask) {
      EXPECT_EQ(mask->bounds, *c.mask) << c.name << ": " << fmt::format("{:?}", mask->bounds);
    }
  }
}

// The left border is 0.5 rem at 10 px per rem, so 5 px: x goes from 10 to 15 and the width from
// 100 to 95. The other edges keep their default width and move nothing.
TEST(OverflowMask, BorderWidthsInRemsUseTheRemSize) {
  Style style;
  style.overflow = {Overflow::Hidden, Overflow::Hidden};
  style.border_color = color::black();
  style.border_widths.left = AbsoluteLength(geometry::Rems(0.5f));
  const auto mask = style.overflow_mask(box(10, 10, 100, 50), px(10));
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->bounds, box(15, 10, 95, 50));
}

// Contain scales by the smaller of the two side ratios and Cover by the larger, both centring the
// result. For the wide image these are 200/400 = 0.5 and 100/100 = 1: Contain gives 200 x 50 at y
// 20 + 25 = 45, and Cover gives 400 x 100 at x 10 - 100 = -90. None keeps the image's size, one
// pixel per device pixel, at the bounds' origin without centring.
TEST(ObjectFit, PlacesWideAndTallImages) {
  const Bounds<Pixels> bounds = box(10, 20, 200, 100);
  const geometry::Size<DevicePixels> wide{DevicePixels(400), DevicePixels(100)};
  const geometry::Size<DevicePixels> tall{DevicePixels(40), DevicePixels(80)};
  struct Case {
    ObjectFit fit;
    geometry::Size<DevicePixels> image;
    Bounds<Pixels> placed;
  };
  const Case cases[] = {
      {ObjectFit::Fill, wide, bounds},
      {ObjectFit::Fill, tall, bounds},
      {ObjectFit::Contain, wide, box(10, 45, 200, 50)},
      {ObjectFit::Contain, tall, box(85, 20, 50, 100)},
      {ObjectFit::Cover, wide, box(-90, 20, 400, 100)},
      {ObjectFit::Cover, tall, box(10, -130, 200, 400)},
      {ObjectFit::ScaleDown, wide, box(10, 45, 200, 50)},  // larger than the bounds: as Contain
      {ObjectFit::ScaleDown, tall, box(90, 30, 40, 80)},   // fits: its own size, centred
      {ObjectFit::None, wide, box(10, 20, 400, 100)},
      {ObjectFit::None, tall, box(10, 20, 40, 80)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(get_bounds(c.fit, bounds, c.image), c.placed)
        << static_cast<int>(c.fit) << " " << fmt::format("{:?}", get_bounds(c.fit, bounds, c.image));
  }
}

// With no scaling, rotation or translation the origin cancels out, c - c = 0, so neither it nor
// the scale factor may leave a trace.
TEST(Transform, IdentityWhenNothingChanges) {
  const scene::Transformation identity;
  EXPECT_EQ(Transform().into_transformation({px(10), px(20)}, 2.0f), identity);
  EXPECT_EQ(Transform().into_transformation({px(0), px(0)}, 1.0f), identity);
}

TEST(Transform, ScalesAndMovesAboutTheOrigin) {
  Transform transform;
  transform.scale = {2.0f, 3.0f};
  transform.translation = {px(5), px(0)};
  // Origin (10, 10) at scale factor 2: c = (20, 20), t = (10, 0).
  const scene::Transformation result = transform.into_transformation({px(10), px(10)}, 2.0f);
  scene::Transformation expected;
  expected.rotation_scale = {{{2.0f, 0.0f}, {0.0f, 3.0f}}};
  // Gives (-10, -40). The matrix then sends c to S·c + c + t - S·c = c + t, so the origin itself
  // moves by the translation alone.
  expected.translation = {30.0f - 40.0f, 20.0f - 60.0f};  // c + t − S·c
  EXPECT_EQ(result, expected);

  Transform turn;
  // A quarter turn has the rows (cos, -sin) = (0, -1) and (sin, cos) = (1, 0). The float angle is
  // not exactly a quarter, hence the tolerance below.
  turn.rotation = 3.14159265f / 2.0f;
  const scene::Transformation quarter = turn.into_transformation({px(0), px(0)}, 1.0f);
  EXPECT_NEAR(quarter.rotation_scale[0][1], -1.0f, 1e-6f);
  EXPECT_NEAR(quarter.rotation_scale[1][0], 1.0f, 1e-6f);
  EXPECT_EQ(quarter.translation, (std::array<float, 2>{0.0f, 0.0f}));
}

TEST(Background, FromColoursAndDebugTexts) {
  EXPECT_EQ(Background::from(color::rgb_hex(0x0000FF)), Background(color::hsl(240, 100, 50)));
  EXPECT_EQ(Background::from(color::black()).kind().index(), 0u) << "solid is the first kind";

  const color::ColorStop from{0.0f, color::black()};
  const color::ColorStop to{1.0f, color::white()};
  const std::string stops =
      "ColorStop { position: 0.0, color: Hsla { h: 0.0, s: 0.0, l: 0.0, a: 1.0 } }, "
      "ColorStop { position: 1.0, color: Hsla { h: 0.0, s: 0.0, l: 1.0, a: 1.0 } }";
  EXPECT_EQ(fmt::format("{:?}", Background(color::white())), "Solid(Hsla { h: 0.0, s: 0.0, l: 1.0, a: 1.0 })");
  // The text holds the angle and the stops but not the colour space; the radial text below leaves
  // its space out as well.
  EXPECT_EQ(fmt::format("{:?}", Background(LinearGradient{45.0f, ColorSpace::Oklab, {from, to}})),
            "LinearGradient(45.0, " + stops + ")");
  EXPECT_EQ(fmt::format("{:?}", Background(RadialGradient{ColorSpace::Srgb, {from, to}, RadialGradientShape::Circle})),
            "RadialGradient(Circle, " + stops + ")");
  // The text puts the number before the colour, the reverse of the initializer.
  EXPECT_EQ(fmt::format("{:?}", Background(SlashPattern{color::black(), 4.0f})),
            "SlashPattern(4.0, Hsla { h: 0.0, s: 0.0, l: 0.0, a: 1.0 })");
}

TEST(ScrollbarStyle, DefaultLook) {
  const ScrollbarStyle style;
  EXPECT_EQ(style.track_color, color::transparent_white());
  EXPECT_EQ(style.track_border_color, color::transparent_white());
  // Hsla fields are fractions of 1, unlike the degrees and percentages that color::hsl takes.
  EXPECT_EQ(style.thumb_color, (color::Hsla{0.0f, 0.0f, 0.64f, 0.5f}));
  EXPECT_FLOAT_EQ(style.thumb_border_color.l, 0.97f);
  EXPECT_FLOAT_EQ(style.thumb_border_color.a, 0.3f);
  // Hovering changes no colour by default; the thumb just widens from 4 to 6.
  EXPECT_EQ(style.thumb_hover_color, style.thumb_color);
  EXPECT_EQ(style.thumb_hover_border_color, style.thumb_border_color);
  EXPECT_EQ(style.thumb_min_length, px(80));
  EXPECT_EQ(style.thumb_width, px(4));
  EXPECT_EQ(style.thumb_hover_width, px(6));
  EXPECT_EQ(style.track_width, px(18));
}

}  // namespace
}  // namespace zuda::style
