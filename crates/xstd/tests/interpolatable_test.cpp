/*
 * Checks at compile time which types can be blended, with or without a context such as RemSize,
 * and at run time that blending is linear and reaches class types through their own member.
 */
#include <gtest/gtest.h>

#include "xstd/interpolatable.h"
#include "xstd/mixable.h"

namespace xstd {
namespace {

struct Meters {
  float value;
  Meters interpolate(const Meters& other, float t) const { return {xstd::interpolate(value, other.value, t)}; }
};

struct RemSize {
  float pixels;
};

struct Width {
  float value;
  Width mix(const Width& other, const RemSize&, float t) const { return {xstd::interpolate(value, other.value, t)}; }
};

static_assert(Interpolatable<float>);
static_assert(Interpolatable<Meters>);
static_assert(!Interpolatable<int*>);
static_assert(Mixable<Width, RemSize>);
static_assert(!Mixable<Width, int>);
static_assert(!Mixable<Meters, RemSize>);

TEST(Interpolate, FloatsBlendAndExtrapolate) {
  struct Case {
    float t, expected;
  };
  // The factor is not clamped: 1.5 gives 10 + 10 * 1.5 = 25, and -1 gives 0.
  for (const auto& [t, expected] : {Case{0.0f, 10.0f}, {0.25f, 12.5f}, {1.0f, 20.0f}, {1.5f, 25.0f}, {-1.0f, 0.0f}}) {
    EXPECT_EQ(interpolate(10.0f, 20.0f, t), expected) << "t = " << t;
  }
}

TEST(Interpolate, ClassTypesBlendThroughTheirMember) {
  EXPECT_EQ(interpolate(Meters{2}, Meters{4}, 0.5f).value, 3.0f);
}

}  // namespace
}  // namespace xstd
