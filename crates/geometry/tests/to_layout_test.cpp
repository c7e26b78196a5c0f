/*
 * Checks the conversion from the geometry types to the layout engine's values and, for available
 * space, back again. Lengths pass through to_layout with a rem size and a display scale, and the
 * target type named by the caller decides which engine value comes out. Available space and grid
 * placements use to_engine, which takes neither factor. Compile-time checks come first and settle
 * which source and target pairs exist at all.
 */
#include <gtest/gtest.h>

#include <limits>

#include "geometry/xlayout/to_layout.h"

namespace geometry::xlayout {
namespace {

constexpr Pixels rem_size = px(16.0f);
constexpr float scale = 2.0f;

// The allowed pairs: a target must be able to represent each kind its source can hold.
static_assert(ToLayout<Length, Dimension> && ToLayout<Length, LengthPercentageAuto> &&
              ToLayout<DefiniteLength, LengthPercentageAuto> && ToLayout<DefiniteLength, LengthPercentage> &&
              ToLayout<AbsoluteLength, LengthPercentage> && ToLayout<AbsoluteLength, float>);
// Auto has no place in a length-percentage, and a fraction none in a plain number.
static_assert(!ToLayout<Length, LengthPercentage> && !ToLayout<DefiniteLength, float>);

TEST(ToLayout, AbsoluteLengthsReachTheEngineInDevicePixels) {
  // Rems are multiplied by both factors, 2 * 16 * 2 = 64, while pixels take only the scale, 3 * 2
  // = 6.
  EXPECT_EQ(to_layout<float>(AbsoluteLength(rems(2.0f)), rem_size, scale), 64.0f);
  EXPECT_EQ(to_layout<float>(AbsoluteLength(px(3.0f)), rem_size, scale), 6.0f);
  EXPECT_EQ(to_layout<LengthPercentage>(AbsoluteLength(rems(2.0f)), rem_size, scale), LengthPercentage::length(64.0f));
  EXPECT_EQ(to_layout<float>(AbsoluteLength(px(3.0f)), rem_size, 1.0f), 3.0f);
}

// The largest float says "no limit" (a panel's maximum width, say); scaled
// for a high-density display it must stay the largest, not become infinite.
TEST(ToLayout, AFiniteLengthStaysFiniteAtAnyScale) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  // Doubling the largest float would overflow to infinity, so the result is held at the limit, and
  // the negative case below keeps its sign.
  EXPECT_EQ(to_layout<float>(AbsoluteLength(px(kLargest)), rem_size, 2.0f), kLargest);
  EXPECT_EQ(to_layout<float>(AbsoluteLength(px(-kLargest)), rem_size, 1.5f), -kLargest);
  EXPECT_EQ(to_layout<Dimension>(Length(px(kLargest)), rem_size, 2.0f), Dimension::length(kLargest));
}

TEST(ToLayout, LengthsTable) {
  struct Case {
    Length length;
    LengthPercentageAuto expected;
  };
  const Case cases[] = {
      {rems(2.0f), LengthPercentageAuto::length(64.0f)},
      {px(3.0f), LengthPercentageAuto::length(6.0f)},
      // The fraction stays a fraction, not a multiple of 100, and is not scaled.
      {relative(0.5f), LengthPercentageAuto::percent(0.5f)},
      {auto_(), LengthPercentageAuto::auto_()},
  };
  for (const auto& c : cases) {
    const auto engine = to_layout<LengthPercentageAuto>(c.length, rem_size, scale);
    EXPECT_EQ(engine, c.expected) << fmt::format("{:?}", c.length);
    const auto dimension = to_layout<Dimension>(c.length, rem_size, scale);
    // The engine's kinds are separate enums, so they are compared by position. This works because
    // Length, Percent and Auto are declared in the same order in each, and reordering one of them
    // would break the check.
    EXPECT_EQ(static_cast<int>(dimension.kind), static_cast<int>(c.expected.kind));
    EXPECT_EQ(dimension.value, c.expected.value);
    // Auto has no definite form, so its row skips this part. The other rows must give the same
    // result when converted from the narrower type.
    if (const auto definite = c.length.definite()) {
      EXPECT_EQ(to_layout<LengthPercentageAuto>(*definite, rem_size, scale), c.expected);
      const auto padding = to_layout<LengthPercentage>(*definite, rem_size, scale);
      EXPECT_EQ(static_cast<int>(padding.kind), static_cast<int>(c.expected.kind));
      EXPECT_EQ(padding.value, c.expected.value);
    }
  }
}

TEST(ToLayout, AvailableSpaceRoundTripsKindForKind) {
  // The number passes through unscaled: 12.5 stays 12.5.
  EXPECT_EQ(to_engine(geometry::AvailableSpace(px(12.5f))), AvailableSpace::definite(12.5f));
  EXPECT_EQ(to_engine(geometry::AvailableSpace::min_content()), AvailableSpace::min_content());
  EXPECT_EQ(to_engine(geometry::AvailableSpace::max_content()), AvailableSpace::max_content());
  // A negative definite space is included to show that it is neither clamped nor turned into
  // another kind.
  for (const auto engine : {AvailableSpace::definite(-3.0f), AvailableSpace::min_content(), AvailableSpace::max_content()}) {
    EXPECT_EQ(to_engine(from_engine(engine)), engine);
  }
  EXPECT_EQ(from_engine(AvailableSpace::definite(7.0f)).definite(), px(7.0f));
}

TEST(ToLayout, GridPlacements) {
  // The geometry qualifier is needed because the engine's own type of the same name hides the
  // outer one in this namespace. Negative line numbers keep their sign.
  EXPECT_EQ(to_engine(geometry::GridPlacement::line(-2)), GridPlacement::line_at(-2));
  EXPECT_EQ(to_engine(geometry::GridPlacement::span(3)), GridPlacement::span_of(3));
  EXPECT_EQ(to_engine(geometry::GridPlacement::auto_()), GridPlacement::auto_());
}

}  // namespace
}  // namespace geometry::xlayout
