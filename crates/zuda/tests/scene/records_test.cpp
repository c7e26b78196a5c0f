/*
 * Checks two records that a scene holds for drawing: fills and transformations. For a fill, the
 * bytes outside the fields of its kind have to be zero, so the tests look at raw memory as well as
 * at fields. For a transformation, they check that a rotation is multiplied onto the existing
 * matrix and leaves the translation alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include <fmt/format.h>

#include "zuda/scene/fill.h"
#include "zuda/scene/transformation.h"

namespace zuda::scene {
namespace {

// Whether the bytes [from, to) of a fill are all zero.
bool zero_bytes(const Fill& fill, std::size_t from, std::size_t to) {
  // Copying the object into bytes also brings along padding and unused fields, which a comparison
  // by field would miss.
  unsigned char bytes[sizeof(Fill)];
  std::memcpy(bytes, &fill, sizeof(Fill));
  for (std::size_t ix = from; ix < to; ++ix)
    if (bytes[ix] != 0) return false;
  return true;
}

// The ranges rely on the order of the fields in `Fill`: the color, the linear gradient, the radial
// gradient, the slash pattern, then the padding. Each kind is checked on both sides of what it
// sets; moving a field would make the ranges cover the wrong bytes.
TEST(Fill, EachKindSetsOnlyItsOwnFields) {
  const color::Hsla red{0.0f, 1.0f, 0.5f, 1.0f};
  const color::Hsla blue{0.6f, 1.0f, 0.5f, 0.5f};
  const LinearGradient linear{45.0f, ColorSpace::Oklab, {{{0.0f, red}, {1.0f, blue}}}};
  const RadialGradient radial{ColorSpace::Oklab, {{{0.2f, blue}, {0.8f, red}}}, RadialGradientShape::Circle};
  const SlashPattern slashes{blue, 6.0f};

  const Fill solid = Fill::from(red);
  EXPECT_EQ(solid.fill_type, FillType::Solid);
  EXPECT_EQ(solid.color, red);
  EXPECT_TRUE(zero_bytes(solid, offsetof(Fill, linear_gradient), sizeof(Fill)));

  const Fill from_linear = Fill::from(linear);
  EXPECT_EQ(from_linear.fill_type, FillType::LinearGradient);
  EXPECT_EQ(from_linear.linear_gradient, linear);
  EXPECT_TRUE(zero_bytes(from_linear, offsetof(Fill, color), offsetof(Fill, linear_gradient)));
  EXPECT_TRUE(zero_bytes(from_linear, offsetof(Fill, radial_gradient), sizeof(Fill)));

  const Fill from_radial = Fill::from(radial);
  EXPECT_EQ(from_radial.fill_type, FillType::RadialGradient);
  EXPECT_EQ(from_radial.radial_gradient, radial);
  EXPECT_TRUE(zero_bytes(from_radial, offsetof(Fill, color), offsetof(Fill, radial_gradient)));
  EXPECT_TRUE(zero_bytes(from_radial, offsetof(Fill, slash_pattern), sizeof(Fill)));

  const Fill from_slashes = Fill::from(slashes);
  EXPECT_EQ(from_slashes.fill_type, FillType::SlashPattern);
  EXPECT_EQ(from_slashes.color, blue);
  EXPECT_EQ(from_slashes.slash_pattern, slashes);
  // Slashes keep their color in the shared `color` field, so the zero bytes start only at the
  // gradients.
  EXPECT_TRUE(zero_bytes(from_slashes, offsetof(Fill, linear_gradient), offsetof(Fill, slash_pattern)));
  EXPECT_TRUE(zero_bytes(from_slashes, offsetof(Fill, pad), sizeof(Fill)));
}

TEST(Fill, RadialShapesReadAsTheirNames) {
  EXPECT_EQ(fmt::format("{}", RadialGradientShape::Ellipse), "Eclipse");
  EXPECT_EQ(fmt::format("{}", RadialGradientShape::Circle), "Circle");
}

TEST(Transformation, RotateByZeroChangesNothing) {
  const Transformation identity;
  Transformation skewed;
  skewed.rotation_scale = {{{2.0f, 0.5f}, {0.0f, 3.0f}}};
  skewed.translation = {5.0f, 7.0f};
  // Exact equality is fine here: the sine of 0 is exactly 0 and the cosine exactly 1, so nothing
  // is rounded.
  EXPECT_EQ(identity.rotate(0.0f), identity);
  EXPECT_EQ(skewed.rotate(0.0f), skewed);
}

TEST(Transformation, RotateComposesAndKeepsTheTranslation) {
  Transformation scaled;
  scaled.rotation_scale = {{{2.0f, 0.0f}, {0.0f, 3.0f}}};
  scaled.translation = {5.0f, 7.0f};

  // [[2, 0], [0, 3]] · [[c, -s], [s, c]] with a quarter turn: [[0, -2], [3, 0]].
  const Transformation turned = scaled.rotate(std::numbers::pi_v<float> / 2);
  // The float nearest to a quarter turn has a cosine that is tiny but not zero, so these entries
  // are compared with a tolerance.
  EXPECT_NEAR(turned.rotation_scale[0][0], 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(turned.rotation_scale[0][1], -2.0f);
  EXPECT_FLOAT_EQ(turned.rotation_scale[1][0], 3.0f);
  EXPECT_NEAR(turned.rotation_scale[1][1], 0.0f, 1e-6f);
  EXPECT_EQ(turned.translation, scaled.translation);

  // Two eighths of a turn make a quarter.
  const Transformation twice = scaled.rotate(std::numbers::pi_v<float> / 4).rotate(std::numbers::pi_v<float> / 4);
  // The top left entry, for one, is 2 · (0.7071 · 0.7071 - 0.7071 · 0.7071) = 0. Two rotations
  // round more often than one, hence the wider tolerance.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(twice.rotation_scale[i][j], turned.rotation_scale[i][j], 1e-5f);
}

}  // namespace
}  // namespace zuda::scene
