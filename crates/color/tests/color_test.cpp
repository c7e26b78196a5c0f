/*
 * Checks how colours are built from hex numbers and plain channel values, how Rgba converts to
 * Hsla, and what the named colours and greys hold. Constructed colours are compared exactly, while
 * conversions go through expect_near, which leaves room for rounding.
 */
#include <gtest/gtest.h>

#include <limits>

#include "color/hsla.h"
#include "color/rgba.h"

namespace color {
namespace {

// The 0.001 tolerance lets the tables give rounded decimals; alpha must match almost exactly.
void expect_near(const Hsla& actual, const Hsla& expected) {
  EXPECT_NEAR(actual.h, expected.h, 1e-3f);
  EXPECT_NEAR(actual.s, expected.s, 1e-3f);
  EXPECT_NEAR(actual.l, expected.l, 1e-3f);
  EXPECT_FLOAT_EQ(actual.a, expected.a);
}

TEST(Rgba, HexLiteralsDivideEachByteBy255) {
  EXPECT_EQ(rgb_hex(0xFF8000), (Rgba{1.0f, 128.0f / 255.0f, 0.0f, 1.0f}));
  EXPECT_EQ(rgba_hex(0x00FF0080), (Rgba{0.0f, 1.0f, 0.0f, 128.0f / 255.0f}));
  EXPECT_EQ(rgba_hex(0x00000000), (Rgba{}));
  EXPECT_EQ(rgb(255, 510, -51), (Rgba{1.0f, 2.0f, -0.2f, 1.0f})) << "not clamped";
  EXPECT_EQ(rgba_unit(1.5f, -1, 0.5f, 2), (Rgba{1.5f, -1.0f, 0.5f, 2.0f}));
}

TEST(Hsla, FromRgbaCoversEverySector) {
  struct Case {
    Rgba rgba;
    Hsla hsla;
  };
  // Hue is a fraction of a full turn. For 0x2196F3 blue is largest (243) and red smallest (33), so
  // hue is (4 + (33 - 150) / 210) / 6, or 206.57 degrees.
  const Case cases[] = {
      {rgb_hex(0xFF0000), {0.0f, 1.0f, 0.5f, 1.0f}},
      {rgb_hex(0x00FF00), {1.0f / 3.0f, 1.0f, 0.5f, 1.0f}},
      {rgb_hex(0x0000FF), {2.0f / 3.0f, 1.0f, 0.5f, 1.0f}},
      {rgb_hex(0xFF00FF), {5.0f / 6.0f, 1.0f, 0.5f, 1.0f}},  // red is the largest, blue above green
      {rgb_hex(0xFFFF00), {1.0f / 6.0f, 1.0f, 0.5f, 1.0f}},  // red wins the tie with green
      {rgba_unit(std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.5f, 1.0f), {0.0f, 0.0f, 0.5f, 1.0f}},  // NaN skipped
      {rgb_hex(0x808080), {0.0f, 0.0f, 128.0f / 255.0f, 1.0f}},
      {rgb_hex(0x000000), {0.0f, 0.0f, 0.0f, 1.0f}},
      {rgb_hex(0xFFFFFF), {0.0f, 0.0f, 1.0f, 1.0f}},
      {rgb_hex(0x2196F3), {206.57f / 360.0f, 0.8983f, 0.5412f, 1.0f}},
      {rgba_hex(0xFF000040), {0.0f, 1.0f, 0.5f, 64.0f / 255.0f}},
  };
  for (const Case& c : cases) expect_near(Hsla::from(c.rgba), c.hsla);
}

TEST(Hsla, NamedColoursAndGreys) {
  EXPECT_EQ(transparent_black(), (Hsla{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(white(), (Hsla{0.0f, 0.0f, 1.0f, 1.0f}));
  EXPECT_EQ(opaque_grey(0.5f, 0.6f), (Hsla{0.0f, 0.0f, 0.5f, 0.6f}));
  // Out-of-range arguments are clamped here, unlike in rgb and rgba_unit.
  EXPECT_EQ(opaque_grey(-1.0f, 2.0f), (Hsla{0.0f, 0.0f, 0.0f, 1.0f}));
}

}  // namespace
}  // namespace color
