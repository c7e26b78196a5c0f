/*
 * Checks the number wrappers for pixels, scaled pixels, device pixels and rems, then the length
 * kinds built on them, and finally available space, grid placements and axes. Sizes and supported
 * operations are settled at compile time, the rest by tables and single expectations. A recurring
 * theme is that the float units have numeric equality but a total order, so the tests choose
 * between ==, <=>, the sign bit and raw bits according to which of the two they mean. Length tests
 * use a rem size of 16 pixels wherever units must be converted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "geometry/absolute_length.h"
#include "geometry/available_space.h"
#include "geometry/axis.h"
#include "geometry/definite_length.h"
#include "geometry/device_pixels.h"
#include "geometry/grid_placement.h"
#include "geometry/half.h"
#include "geometry/is_zero.h"
#include "geometry/length.h"
#include "geometry/mix_state.h"
#include "geometry/negate.h"
#include "geometry/pixels.h"
#include "geometry/rems.h"
#include "geometry/scaled_pixels.h"
#include "print.h"
#include "special_floats.h"
#include "xstd/interpolatable.h"
#include "xstd/mixable.h"

namespace geometry {
namespace {

// A unit type adds nothing to its 4-byte number, and a length adds only what its kind needs, so
// growth in any of these types stops the build here.
static_assert(sizeof(Pixels) == 4 && sizeof(ScaledPixels) == 4 && sizeof(DevicePixels) == 4 && sizeof(Rems) == 4);
static_assert(sizeof(AbsoluteLength) == 8 && sizeof(DefiniteLength) == 8 && sizeof(Length) == 8);
static_assert(sizeof(AvailableSpace) == 8 && sizeof(GridPlacement) == 4 && sizeof(MixState) == 4);
static_assert(Half<Pixels> && Half<ScaledPixels> && IsZero<Pixels> && IsZero<DevicePixels> &&
              IsZero<AbsoluteLength> && Negate<ScaledPixels>);
static_assert(xstd::Interpolatable<Pixels> && xstd::Interpolatable<Rems>);
static_assert(xstd::Mixable<AbsoluteLength, MixState> && xstd::Mixable<DefiniteLength, MixState> &&
              xstd::Mixable<Length, MixState>);

TEST(Pixels, OrderIsTheIeeeTotalOrder) {
  // Strictly increasing in the total order.
  const std::vector<float> ascending = {negative_nan, -inf, -1.0f, -0.0f, 0.0f, 1e-45f, 1.0f, inf, nan};
  // The list is sorted, so comparing two indices gives the expected order of the two values.
  // Running over all pairs covers both directions and each value against itself, where even a NaN
  // must come out as equal.
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      const auto expected = i <=> j;
      EXPECT_EQ(px(ascending[i]) <=> px(ascending[j]), expected) << ascending[i] << " vs " << ascending[j];
      EXPECT_EQ(ScaledPixels(ascending[i]) <=> ScaledPixels(ascending[j]), expected);
    }
  }
  EXPECT_TRUE(px(-0.0f) < px(0.0f));
  EXPECT_TRUE(px(nan) > px(inf));
  EXPECT_TRUE(px(negative_nan) < px(-inf));
  // std::max returns its first argument unless that is less than the second. With numeric ordering
  // the zeros would tie and -0 would be returned; the total order makes +0 win.
  EXPECT_TRUE(std::signbit(std::max(px(-0.0f), px(0.0f)).value) == false);
}

TEST(Pixels, EqualityStaysNumericWhileOrderIsTotal) {
  // Two NaNs with the same bits are equal in the order but not numerically.
  EXPECT_EQ(px(nan) <=> px(nan), std::strong_ordering::equal);
  EXPECT_FALSE(px(nan) == px(nan));
  // −0 and +0 are numerically equal but ordered.
  EXPECT_TRUE(px(-0.0f) == px(0.0f));
  EXPECT_NE(px(-0.0f) <=> px(0.0f), std::strong_ordering::equal);
}

TEST(Pixels, SortingPlacesNaNsBeyondTheInfinities) {
  std::vector<Pixels> values = {px(nan), px(1.0f), px(-inf), px(negative_nan), px(0.0f), px(-0.0f)};
  // std::sort needs a consistent ordering, which the numeric < on floats does not give once NaNs
  // are present. The total order makes this list sortable and its result unique.
  std::sort(values.begin(), values.end());
  ASSERT_EQ(values.size(), 6u);
  // A NaN equals nothing, itself included, so the first element is identified by its bits.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(values[0].value), 0xffc00000u);
  EXPECT_EQ(values[1], px(-inf));
  // Positions 2 and 3 hold -0 and +0, which only the sign bit can tell apart.
  EXPECT_TRUE(std::signbit(values[2].value));
  EXPECT_FALSE(std::signbit(values[3].value));
  EXPECT_EQ(values[4], px(1.0f));
  EXPECT_TRUE(std::isnan(values[5].value));
}

TEST(Pixels, RoundsHalvesAwayFromZero) {
  struct Case {
    float value, rounded;
  };
  // The value just below one half must give 0, although adding 0.5 to it in float arithmetic
  // rounds up to 1. In the same way 8388609 is already whole, but adding 0.5 would carry it to
  // 8388610. Rounding by adding a half and flooring would fail both rows.
  const Case cases[] = {
      {2.5f, 3.0f},   {-2.5f, -3.0f},       {0.5f, 1.0f},       {0.49999997f, 0.0f}, {-0.4f, -0.0f},
      {1.4f, 1.0f},   {-1.6f, -2.0f},       {8388609.0f, 8388609.0f}, {inf, inf},
  };
  for (const auto& c : cases) {
    const Pixels rounded = px(c.value).round();
    EXPECT_EQ(rounded.value, c.rounded) << c.value;
    // The sign is compared separately because -0.4 must round to -0, which equality would accept
    // as +0.
    EXPECT_EQ(std::signbit(rounded.value), std::signbit(c.rounded)) << c.value;
    EXPECT_EQ(ScaledPixels(c.value).round().value, c.rounded) << c.value;
  }
  // NaN stays out of the table because an equality check on it would fail even for the right
  // result.
  EXPECT_TRUE(std::isnan(px(nan).round().value));
  EXPECT_EQ(px(-1.5f).floor(), px(-2.0f));
  EXPECT_EQ(ScaledPixels(-1.5f).ceil(), ScaledPixels(-1.0f));
}

TEST(Pixels, SignAndZero) {
  // The sign of a zero comes from its sign bit, so the result is -1 or 1 and not 0.
  EXPECT_EQ(px(-0.0f).signum(), px(-1.0f));
  EXPECT_EQ(px(0.0f).signum(), px(1.0f));
  EXPECT_EQ(px(-7.0f).signum(), px(-1.0f));
  EXPECT_TRUE(std::isnan(px(nan).signum().value));
  EXPECT_EQ(px(-3.0f).abs(), px(3.0f));
  EXPECT_TRUE(px(-0.0f).is_zero());
  EXPECT_FALSE(px(nan).is_zero());
  // Negation flips the sign bit, giving -0; subtracting from zero would give +0.
  EXPECT_TRUE(std::signbit(ScaledPixels(0.0f).negate().value));
  EXPECT_EQ(px(5.0f).half(), px(2.5f));
}

TEST(Pixels, ConversionsAndArithmetic) {
  EXPECT_EQ(px(2.0f).scale(1.5f), ScaledPixels(3.0f));
  EXPECT_EQ(Pixels::from_f64(0.1), px(0.1f));
  // 16777217 is one above 2 to the 24th and has no exact float, so it rounds to the even neighbour
  // 16777216.
  EXPECT_EQ(Pixels::from_u32(16777217u), px(16777216.0f));
  EXPECT_EQ(static_cast<double>(px(0.5f)), 0.5);
  EXPECT_EQ(px(1.5f) * std::size_t{4}, px(6.0f));
  EXPECT_EQ(2.0f * px(3.0f), px(6.0f));
  EXPECT_EQ(px(3.0f) - px(1.0f) + px(0.5f), px(2.5f));
  // Dividing pixels by pixels cancels the unit and leaves a plain float.
  EXPECT_EQ(px(3.0f) / px(2.0f), 1.5f);
  EXPECT_EQ(px(10.0f).interpolate(px(20.0f), 0.5f), px(15.0f));
  EXPECT_EQ(ScaledPixels(DevicePixels(16777217)), ScaledPixels(16777216.0f));
}

TEST(DevicePixels, ConvertsBitsAndBytes) {
  EXPECT_EQ(static_cast<std::uint32_t>(DevicePixels(-1)), 4294967295u);
  // Widening extends the sign, so -1 becomes all ones in 64 bits too, and not the 32-bit pattern
  // padded with zeros.
  EXPECT_EQ(static_cast<std::uint64_t>(DevicePixels(-1)), 18446744073709551615ull);
  EXPECT_EQ(DevicePixels(10).to_bytes(4), 40u);
  // 2 to the 30th times 4 is 2 to the 32nd, which leaves 0 in 32 bits, so callers must keep the
  // product in range themselves.
  EXPECT_EQ(DevicePixels(1 << 30).to_bytes(4), 0u);  // wraps
  EXPECT_TRUE(DevicePixels(0).is_zero());
  // Addition wraps as well, from the largest value to the smallest.
  EXPECT_EQ(DevicePixels(std::numeric_limits<std::int32_t>::max()) + DevicePixels(1),
            DevicePixels(std::numeric_limits<std::int32_t>::min()));
  EXPECT_LT(DevicePixels(-1), DevicePixels(0));
}

TEST(Rems, ConvertToAndFromPixels) {
  // Converting divides by the rem size, 24 / 16 = 1.5, and multiplying by it further down leads
  // back to 24 pixels.
  EXPECT_EQ(px(24.0f).to_rems(px(16.0f)), rems(1.5f));
  // The argument counts quarters of a rem, so 6 gives 1.5.
  EXPECT_EQ(rems_4x(6.0f), rems(1.5f));
  EXPECT_EQ(rems(1.5f) * px(16.0f), px(24.0f));
  EXPECT_EQ(rems_075(), rems(0.75f));
  EXPECT_EQ(rems_0875(), rems(0.875f));
  EXPECT_EQ(rems_2(), rems(2.0f));
  EXPECT_EQ(rems(1.0f).interpolate(rems(2.0f), 0.25f), rems(1.25f));
  // A zero rem size is not rejected: the division goes through and yields infinity.
  EXPECT_TRUE(std::isinf(px(1.0f).to_rems(px(0.0f)).value));
}

TEST(Units, DisplayAndDebugForms) {
  EXPECT_EQ(fmt::format("{}", px(12.0f)), "12px");
  EXPECT_EQ(fmt::format("{:?}", px(12.0f)), "12 px");
  EXPECT_EQ(fmt::format("{}", px(0.1f)), "0.1px");
  // Large values are written out in full, with no exponent.
  EXPECT_EQ(fmt::format("{}", px(1e20f)), "100000000000000000000px");
  EXPECT_EQ(fmt::format("{:?}", px(-0.0f)), "-0 px");
  EXPECT_EQ(fmt::format("{}", px(nan)), "NaNpx");
  EXPECT_EQ(fmt::format("{}", rems(1.5f)), "1.5rem");
  EXPECT_EQ(fmt::format("{:?}", DevicePixels(-12)), "-12 px (device)");
}

TEST(Lengths, DebugForms) {
  struct Case {
    Length length;
    const char* text;
  };
  // Percentages drop their decimals, so 0.999 shows as 99% and not 100%. Infinity and values too
  // large for 32 bits show the integer limit instead.
  const Case cases[] = {
      {px(12.0f), "12px"},
      {rems(1.5f), "1.5rem"},
      {auto_(), "auto"},
      {relative(0.5f), "50%"},
      {phi(), "161%"},
      {relative(0.999f), "99%"},
      {relative(-0.5f), "-50%"},
      {relative(-0.009f), "0%"},
      {relative(nan), "0%"},
      {relative(1e10f), "2147483647%"},
      {relative(-1e10f), "-2147483648%"},
      {relative(inf), "2147483647%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fmt::format("{:?}", c.length), c.text);
    // Where a definite form exists, it must print the same text as the full length, in both
    // display and debug form.
    if (const auto definite = c.length.definite()) {
      EXPECT_EQ(fmt::format("{}", *definite), c.text);
      EXPECT_EQ(fmt::format("{:?}", *definite), c.text);
    }
  }
  EXPECT_EQ(fmt::format("{:?}", AbsoluteLength(px(12.0f))), "12px");
  EXPECT_EQ(fmt::format("{:?}", AbsoluteLength(rems(1.5f))), "1.5rem");
}

TEST(Lengths, ResolveToPixels) {
  const Pixels rem_size = px(16.0f);
  EXPECT_EQ(AbsoluteLength(rems(2.0f)).to_pixels(rem_size), px(32.0f));
  EXPECT_EQ(AbsoluteLength(px(3.0f)).to_pixels(rem_size), px(3.0f));
  // The parent's 10rem are 160 pixels, and half of that is 80. With a parent in pixels the rem
  // size plays no part.
  EXPECT_EQ(relative(0.5f).to_pixels(rems(10.0f), rem_size), px(80.0f));
  EXPECT_EQ(relative(0.5f).to_pixels(px(10.0f), rem_size), px(5.0f));
  // A length in rems ignores the parent, so two very different parents give the same 2 * 16 = 32.
  EXPECT_EQ(DefiniteLength(rems(2.0f)).to_pixels(px(1000.0f), rem_size), px(32.0f));
  EXPECT_EQ(DefiniteLength(rems(2.0f)).to_pixels(rems(7.0f), rem_size), px(32.0f));
  EXPECT_TRUE(AbsoluteLength(rems(-0.0f)).is_zero());
  EXPECT_FALSE(AbsoluteLength(px(0.1f)).is_zero());
}

TEST(Lengths, KindsAndDefaults) {
  EXPECT_EQ(AbsoluteLength(), AbsoluteLength(px(0.0f)));
  EXPECT_EQ(DefiniteLength(), DefiniteLength(px(0.0f)));
  // A default length is zero pixels, not auto.
  EXPECT_EQ(Length(), Length(px(0.0f)));
  EXPECT_EQ(phi().fraction(), 1.618034f);
  EXPECT_EQ(Length(relative(0.5f)).definite(), relative(0.5f));
  EXPECT_EQ(Length(rems(2.0f)).definite()->absolute(), AbsoluteLength(rems(2.0f)));
  EXPECT_EQ(auto_().definite(), std::nullopt);
  EXPECT_EQ(auto_().kind(), LengthKind::Auto);
  // Equality looks at the kind as well as the number, and no conversion is tried, so 1px and 1rem
  // differ.
  EXPECT_NE(Length(px(1.0f)), Length(rems(1.0f)));
  EXPECT_NE(Length(relative(1.0f)), Length(px(1.0f)));
}

TEST(Lengths, Mix) {
  const MixState state(px(16.0f));
  struct Case {
    Length self, other, mixed;
  };
  // The result takes the unit of the target. From 16px toward 2rem the start is 1rem and halfway
  // is 1.5rem; from 2rem toward 16px the start is 32px and halfway is 24px. As soon as a fraction
  // or auto is involved on either side, the starting value is returned unchanged.
  const Case cases[] = {
      {px(16.0f), rems(2.0f), rems(1.5f)},
      {rems(2.0f), px(16.0f), px(24.0f)},
      {px(10.0f), px(20.0f), px(15.0f)},
      {rems(1.0f), rems(2.0f), rems(1.5f)},
      {px(10.0f), relative(0.5f), px(10.0f)},
      {relative(0.5f), relative(1.0f), relative(0.5f)},
      {relative(0.5f), px(10.0f), relative(0.5f)},
      {auto_(), px(10.0f), auto_()},
      {px(10.0f), auto_(), px(10.0f)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.self.mix(c.other, state, 0.5f), c.mixed)
        << fmt::format("{:?} toward {:?}", c.self, c.other);
    // Mixing through the narrower type must agree with the full length; rows with auto on either
    // side are skipped because they have no definite form.
    if (const auto self = c.self.definite(), other = c.other.definite(); self && other) {
      EXPECT_EQ(Length(self->mix(*other, state, 0.5f)), c.mixed);
    }
  }
  EXPECT_EQ(AbsoluteLength(px(16.0f)).mix(rems(2.0f), state, 0.5f), AbsoluteLength(rems(1.5f)));
  // Extrapolates like the float rule.
  EXPECT_EQ(Length(px(10.0f)).mix(px(20.0f), state, 2.0f), Length(px(30.0f)));
}

TEST(AvailableSpace, DefiniteAndContentSizes) {
  EXPECT_EQ(AvailableSpace(px(20.0f)).definite(), px(20.0f));
  EXPECT_EQ(AvailableSpace::min_content().definite(), std::nullopt);
  EXPECT_EQ(AvailableSpace::max_content().definite(), std::nullopt);
  const Size<AvailableSpace> min = AvailableSpace::min_size();
  EXPECT_EQ(min.width.kind(), AvailableSpace::Kind::MinContent);
  EXPECT_EQ(min.height.kind(), AvailableSpace::Kind::MinContent);
  const Size<AvailableSpace> definite = AvailableSpace::definite_size({px(10.0f), px(20.0f)});
  EXPECT_EQ(definite.width, AvailableSpace(px(10.0f)));
  EXPECT_EQ(definite.height, AvailableSpace(px(20.0f)));
  EXPECT_NE(AvailableSpace::min_content(), AvailableSpace::max_content());
  // A definite space of zero is still a definite size and must not be mistaken for min-content.
  EXPECT_NE(AvailableSpace(px(0.0f)), AvailableSpace::min_content());
}

TEST(GridPlacement, Variants) {
  EXPECT_EQ(GridPlacement::line(-3).line_number(), -3);
  // Asking for the number of another kind gives an empty optional, not a zero.
  EXPECT_EQ(GridPlacement::line(-3).span_count(), std::nullopt);
  // 65535 is the largest 16-bit count and must come back whole, not as a negative number.
  EXPECT_EQ(GridPlacement::span(65535).span_count(), 65535);
  EXPECT_EQ(GridPlacement().kind(), GridPlacement::Kind::Auto);
  EXPECT_NE(GridPlacement::line(2), GridPlacement::span(2));
}

TEST(Axis, InvertsAndTellsDirection) {
  for (const Axis axis : {Axis::Vertical, Axis::Horizontal}) {
    // Inverting must change the axis, and doing it twice must restore it.
    EXPECT_NE(invert(axis), axis);
    EXPECT_EQ(invert(invert(axis)), axis);
  }
  EXPECT_TRUE(is_horizontal(Axis::Horizontal));
  EXPECT_FALSE(is_horizontal(Axis::Vertical));
  // The numeric value is pinned too, so reordering the enumerators fails here.
  EXPECT_EQ(static_cast<int>(Axis::Horizontal), 1);
}

}  // namespace
}  // namespace geometry
