/*
 * Checks the geometry shapes built from the unit types: boxes, corners, sizes, points, edges and
 * corner radii, then the refinements whose fields may be unset. Many tests run a table of inputs
 * through one method, and the expected numbers are chosen so that swapped axes or sides would
 * show. Special floats come from a shared header, and failures print values in their own text
 * forms. The comparisons lean on two different rules, numeric equality and the total order, so
 * signed zeros and NaNs are often tested by their bits or sign.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "geometry/bounds.h"
#include "geometry/corner.h"
#include "geometry/corners.h"
#include "geometry/edges.h"
#include "geometry/point.h"
#include "geometry/size.h"
#include "print.h"
#include "special_floats.h"

namespace geometry {
namespace {

// Takes an origin and a size, not two corners: (5, 5, -10, -10) has its right edge at -5, left of
// its own origin.
Bounds<Pixels> bounds_px(float x, float y, float width, float height) {
  return {{px(x), px(y)}, {px(width), px(height)}};
}

// Strict means a shared coordinate is not enough: a right edge at 10 does not pass a left edge at
// 10, but it does pass one at 9.5. The edges are compared in the total order, which decides the
// signed zero and NaN rows.
TEST(Bounds, IntersectsOnlyWhenOverlappingStrictly) {
  struct Case {
    Bounds<Pixels> a, b;
    bool intersects;
  };
  const Case cases[] = {
      // Touching along an edge or at a corner is not overlapping.
      {bounds_px(0, 0, 10, 10), bounds_px(10, 0, 10, 10), false},
      {bounds_px(0, 0, 10, 10), bounds_px(10, 10, 10, 10), false},
      {bounds_px(0, 0, 10, 10), bounds_px(9.5f, 0, 10, 10), true},
      // An empty box strictly inside another overlaps it.
      {bounds_px(5, 5, 0, 0), bounds_px(0, 0, 10, 10), true},
      {bounds_px(0, 0, 10, 10), bounds_px(5, 5, 0, 0), true},
      {bounds_px(0, 0, 10, 10), bounds_px(0, 20, 10, 10), false},
      // In the total order +0 is greater than −0: a right edge at +0 crosses a left edge at −0.
      {bounds_px(-10, 0, 10, 10), bounds_px(-0.0f, 0, 10, 10), true},
      // NaN sorts beyond every number: a box at +NaN lies past every right edge, one at −NaN before every left.
      {bounds_px(nan, 0, 10, 10), bounds_px(0, 0, 10, 10), false},
      {bounds_px(0, 0, 10, 10), bounds_px(nan, 0, 10, 10), false},
      {bounds_px(negative_nan, 0, 10, 10), bounds_px(0, 0, 10, 10), false},
      // A negative size turns the box inside out.
      {bounds_px(5, 5, -10, -10), bounds_px(0, 0, 10, 10), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.intersects(c.b), c.intersects) << fmt::format("{:?} and {:?}", c.a, c.b);
  }
  // Integer coordinates follow the same rule: a box starting at 3 shares one device pixel with a
  // box ending at 4, and one starting at 4 only touches it.
  const Bounds<DevicePixels> device{{DevicePixels(0), DevicePixels(0)}, {DevicePixels(4), DevicePixels(4)}};
  EXPECT_TRUE(device.intersects({{DevicePixels(3), DevicePixels(3)}, {DevicePixels(4), DevicePixels(4)}}));
  EXPECT_FALSE(device.intersects({{DevicePixels(4), DevicePixels(0)}, {DevicePixels(4), DevicePixels(4)}}));
}

TEST(Bounds, Scale) {
  // The origin is multiplied as well as the size, and the unit type changes from Pixels to
  // ScaledPixels.
  EXPECT_EQ(bounds_px(1, 2, 3, 4).scale(2.0f),
            (Bounds<ScaledPixels>{{ScaledPixels(2), ScaledPixels(4)}, {ScaledPixels(6), ScaledPixels(8)}}));
}

TEST(Bounds, CenteredInAnAreaWithoutClamping) {
  // The offset is half the spare room, (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240, added to
  // the area's own origin, which may be negative.
  EXPECT_EQ(Bounds<Pixels>::centered_in(bounds_px(1440, -100, 1920, 1080), {px(800), px(600)}),
            bounds_px(1440 + 560, -100 + 240, 800, 600));
  // A box larger than the area gets a negative offset, (640 - 800) / 2 = -80 and (480 - 600) / 2 =
  // -60, so it sticks out equally on both sides.
  EXPECT_EQ(Bounds<Pixels>::centered_in(bounds_px(0, 0, 640, 480), {px(800), px(600)}),
            bounds_px(-80, -60, 800, 600));
}

TEST(Corner, PointsAndOppositeSides) {
  // The far edges are origin plus size: right is 10 + 30 = 40 and bottom is 20 + 40 = 60. All four
  // numbers differ, so a mixed-up edge cannot pass.
  const Bounds<Pixels> bounds = bounds_px(10, 20, 30, 40);
  EXPECT_EQ(corner(Corner::TopLeft, bounds), (Point{px(10), px(20)}));
  EXPECT_EQ(corner(Corner::TopRight, bounds), (Point{px(40), px(20)}));
  EXPECT_EQ(corner(Corner::BottomLeft, bounds), (Point{px(10), px(60)}));
  EXPECT_EQ(corner(Corner::BottomRight, bounds), (Point{px(40), px(60)}));

  struct Case {
    Corner from, horizontal, vertical;
  };
  const Case cases[] = {
      {Corner::TopLeft, Corner::TopRight, Corner::BottomLeft},
      {Corner::TopRight, Corner::TopLeft, Corner::BottomRight},
      {Corner::BottomLeft, Corner::BottomRight, Corner::TopLeft},
      {Corner::BottomRight, Corner::BottomLeft, Corner::TopRight},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(other_side_corner_along(c.from, Axis::Horizontal), c.horizontal);
    EXPECT_EQ(other_side_corner_along(c.from, Axis::Vertical), c.vertical);
    // Moving twice along the same axis must return to the starting corner.
    for (const Axis axis : {Axis::Horizontal, Axis::Vertical}) {
      EXPECT_EQ(other_side_corner_along(other_side_corner_along(c.from, axis), axis), c.from);
    }
  }
  EXPECT_EQ(fmt::format("{:?} {:?} {:?} {:?}", Corner::TopLeft, Corner::TopRight, Corner::BottomLeft,
                        Corner::BottomRight),
            "TopLeft TopRight BottomLeft BottomRight");
}

TEST(Size, ToDevicePixelsRoundsAndSaturates) {
  struct Case {
    float side, scale;
    std::int32_t device;
  };
  // Halves go away from zero: 100.25 at 2 is 200.5 and gives 201, -0.75 at 2 is -1.5 and gives -2.
  // Results beyond 32 bits stop at the limits and NaN gives 0, whether it comes from the side or
  // the scale. The smallest integer is written as a subtraction because 2147483648 does not fit an
  // int literal.
  const Case cases[] = {
      {100.25f, 2.0f, 201}, {50.75f, 2.0f, 102},         {0.25f, 2.0f, 1},
      {-0.75f, 2.0f, -2},   {nan, 1.0f, 0},              {3e9f, 1.0f, 2147483647},
      {-3e9f, 1.0f, -2147483647 - 1}, {std::numeric_limits<float>::infinity(), 1.0f, 2147483647},
      {10.0f, nan, 0},
  };
  for (const auto& c : cases) {
    const Size<Pixels> size{px(c.side), px(c.side)};
    EXPECT_EQ(size.to_device_pixels(c.scale), (Size{DevicePixels(c.device), DevicePixels(c.device)}))
        << c.side << " at " << c.scale;
  }
  // The table uses equal sides, so this uneven size is what catches width and height being
  // exchanged.
  EXPECT_EQ((Size{px(100.25f), px(50.75f)}).to_device_pixels(2.0f), (Size{DevicePixels(201), DevicePixels(102)}));
}

TEST(Point, MagnitudeMapAndScale) {
  EXPECT_EQ((Point{px(3), px(4)}).magnitude(), 5.0);
  // The element type follows the callable's result: returning a float turns a Point of Pixels into
  // a Point of float.
  EXPECT_EQ((Point{px(1), px(2)}).map([](Pixels p) { return p.value * 10; }), (Point{10.0f, 20.0f}));
  EXPECT_EQ((Point{px(1), px(2)}).scale(0.5f), (Point{ScaledPixels(0.5f), ScaledPixels(1.0f)}));
  EXPECT_EQ(point_px_0(), (Point{px(0), px(0)}));
  EXPECT_EQ(size_px_0(), (Size{px(0), px(0)}));
}

TEST(Edges, ResolveAgainstTheParent) {
  // Each side resolves against the parent's extent along its own axis. The fields run top, right,
  // bottom, left, so half of 200 by 100 gives 50 from the height for top and bottom and 100 from
  // the width for the other two.
  const Edges<DefiniteLength> half = Edges<DefiniteLength>::all(relative(0.5f));
  const Size<AbsoluteLength> parent{px(200), px(100)};
  EXPECT_EQ(half.to_pixels(parent, px(16)), (Edges<Pixels>{px(50), px(100), px(50), px(100)}));

  const Edges<DefiniteLength> mixed{rems(1), px(2), relative(0.25f), relative(1)};
  // The parent's rems are resolved first, to 160 by 320 pixels. The bottom edge is then 0.25 * 320
  // = 80 and the left edge 1 * 160 = 160, while the rem and pixel edges ignore the parent.
  const Size<AbsoluteLength> rem_parent{rems(10), rems(20)};
  EXPECT_EQ(mixed.to_pixels(rem_parent, px(16)), (Edges<Pixels>{px(16), px(2), px(80), px(160)}));

  // Absolute edges hold no fractions, so the rem size is enough to resolve them and no parent is
  // passed.
  const Edges<AbsoluteLength> border{rems(1), px(2), rems(0.5f), px(0)};
  EXPECT_EQ(border.to_pixels(px(16)), (Edges<Pixels>{px(16), px(2), px(8), px(0)}));
  EXPECT_EQ(Edges<DefiniteLength>::zero(), Edges<DefiniteLength>::all(px(0)));
  EXPECT_TRUE(Edges<Length>::auto_().left.is_auto());
  EXPECT_TRUE(Size<Length>::auto_().height.is_auto());
}

TEST(Corners, ResolveAndScale) {
  // The fields run clockwise from the top left, so the third radius, 0.25 * 16 = 4, is the bottom
  // right one.
  const Corners<AbsoluteLength> radii{rems(1), px(2), rems(0.25f), px(4)};
  EXPECT_EQ(radii.to_pixels(px(16)), (Corners<Pixels>{px(16), px(2), px(4), px(4)}));
  EXPECT_EQ(Corners<Pixels>::all(px(2)).scale(1.5f), Corners<ScaledPixels>::all(ScaledPixels(3)));
  EXPECT_EQ((Edges<Pixels>{px(1), px(2), px(3), px(4)}).scale(2.0f),
            (Edges<ScaledPixels>{ScaledPixels(2), ScaledPixels(4), ScaledPixels(6), ScaledPixels(8)}));
}

TEST(EdgesAndCorners, MaxUsesTheTotalOrder) {
  EXPECT_EQ((Edges<Pixels>{px(1), px(3), px(2), px(-0.0f)}).max(), px(3));
  // +0 is larger than −0 whichever comes first.
  EXPECT_FALSE(std::signbit((Edges<Pixels>{px(-0.0f), px(0.0f), px(-0.0f), px(-0.0f)}).max().value));
  // The sign bit is tested because the two zeros compare equal and an equality check could not
  // tell them apart.
  EXPECT_FALSE(std::signbit((Corners<Pixels>{px(0.0f), px(-0.0f), px(-0.0f), px(-0.0f)}).max().value));
  // A NaN with the sign bit clear beats infinity; one with it set loses to everything.
  EXPECT_TRUE(std::isnan((Edges<Pixels>{px(1), px(nan), px(std::numeric_limits<float>::infinity()), px(2)}).max().value));
  // The negative NaNs stand first and last, so neither the starting element nor the final one may
  // win by position.
  EXPECT_EQ((Corners<Pixels>{px(negative_nan), px(-5), px(-7), px(negative_nan)}).max(), px(-5));
}

TEST(Shapes, DebugForms) {
  EXPECT_EQ(fmt::format("{:?}", Point{px(1), px(2)}), "Point { x: 1 px, y: 2 px }");
  // Bare floats keep their ".0" here, whereas the pixel values above print whole numbers without
  // it.
  EXPECT_EQ(fmt::format("{:?}", Point{1.0f, 2.5f}), "Point { x: 1.0, y: 2.5 }");
  EXPECT_EQ(fmt::format("{:?}", Size{px(10), px(20)}), "Size { 10 px \u00d7 20 px }");
  EXPECT_EQ(fmt::format("{:?}", Size{DevicePixels(10), DevicePixels(20)}),
            "Size { 10 px (device) \u00d7 20 px (device) }");
  EXPECT_EQ(fmt::format("{:?}", bounds_px(1, 2, 3, 4)),
            "Bounds { origin: Point { x: 1 px, y: 2 px }, size: Size { 3 px \u00d7 4 px } }");
}

TEST(Refinements, DebugFormsListOnlyTheSetFields) {
  // The closing ".." stands for fields that are not set, and it disappears once each field has a
  // value, as in the four-sided case below.
  EXPECT_EQ(fmt::format("{:?}", EdgesRefinement<Length>{.top = px(4)}), "EdgesRefinement { top: Some(4px), .. }");
  EXPECT_EQ(fmt::format("{:?}", EdgesRefinement<DefiniteLength>{}), "EdgesRefinement { .. }");
  EXPECT_EQ(fmt::format("{:?}", EdgesRefinement<AbsoluteLength>{px(1), rems(2), px(3), px(4)}),
            "EdgesRefinement { top: Some(1px), right: Some(2rem), bottom: Some(3px), left: Some(4px) }");
  // A field set to auto counts as set and is listed; only an empty optional is left out.
  EXPECT_EQ(fmt::format("{:?}", EdgesRefinement<Length>{.right = auto_(), .left = relative(0.5f)}),
            "EdgesRefinement { right: Some(auto), left: Some(50%), .. }");
  EXPECT_EQ(fmt::format("{:?}", SizeRefinement<DefiniteLength>{.height = relative(1)}),
            "SizeRefinement { height: Some(100%), .. }");
  EXPECT_EQ(fmt::format("{:?}", SizeRefinement<Length>{auto_(), px(2)}),
            "SizeRefinement { width: Some(auto), height: Some(2px) }");
  EXPECT_EQ(fmt::format("{:?}", CornersRefinement<AbsoluteLength>{.bottom_left = rems(1)}),
            "CornersRefinement { bottom_left: Some(1rem), .. }");
  // The field prints through its own type, so Pixels shows "1 px" with a space where a length
  // shows "1px".
  EXPECT_EQ(fmt::format("{:?}", PointRefinement<Pixels>{.x = px(1)}), "PointRefinement { x: Some(1 px), .. }");
}

TEST(Refinements, MixBlendsOnlyFieldsBothSidesSet) {
  const MixState state(px(16));
  // Blending halfway, the top right goes from 4 to 8 and gives 6. The bottom right starts at 1rem,
  // which is 16 pixels under this state, and moves toward 32 pixels, giving 24 pixels.
  const CornersRefinement<AbsoluteLength> self{.top_left = px(16), .top_right = px(4), .bottom_right = rems(1)};
  const CornersRefinement<AbsoluteLength> other{.top_right = px(8), .bottom_right = px(32), .bottom_left = px(2)};
  const CornersRefinement<AbsoluteLength> expected{
      .top_left = px(16),       // only self sets it: kept
      .top_right = px(6),       // both: blended
      .bottom_right = px(24),   // both: in the other side's unit
      .bottom_left = std::nullopt,  // only the other sets it: stays unset
  };
  EXPECT_EQ(self.mix(other, state, 0.5f), expected);

  // The top starts at 16 pixels, or 1rem, and blends to 1.5rem. Auto toward a length and a
  // fraction toward a fraction do not blend, so both keep the starting value: the bottom stays at
  // 0.5 and does not become 0.75.
  const EdgesRefinement<Length> edges{.top = px(16), .right = auto_(), .bottom = relative(0.5f)};
  const EdgesRefinement<Length> toward{.top = rems(2), .right = px(10), .bottom = relative(1), .left = px(1)};
  EXPECT_EQ(edges.mix(toward, state, 0.5f),
            (EdgesRefinement<Length>{.top = rems(1.5f), .right = auto_(), .bottom = relative(0.5f)}));
  // A refinement is mixable with the state only if its field type is, and Pixels on its own is
  // not.
  static_assert(xstd::Mixable<EdgesRefinement<DefiniteLength>, MixState>);
  static_assert(!xstd::Mixable<EdgesRefinement<Pixels>, MixState>);
}

}  // namespace
}  // namespace geometry
