/*
 * Builds scales from hex text and checks the step numbering, the stored colours and the fatal
 * messages.
 */
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "color/color_scale.h"

namespace color {
namespace {

// The last entry alone is not opaque, so step 12 shows that alpha is carried through.
constexpr std::array<std::string_view, 12> greys = {
    "#000000ff", "#111111ff", "#222222ff", "#333333ff", "#444444ff", "#555555ff",
    "#666666ff", "#777777ff", "#888888ff", "#999999ff", "#aaaaaaff", "#bbbbbb80",
};

TEST(ColorScale, BuiltFromHexTextStepOneFirst) {
  const ColorScale scale = color_scale_from_static(greys);
  EXPECT_EQ(scale.step(1), black());
  EXPECT_EQ(scale.step(1), scale.steps[0]);
  EXPECT_EQ(scale.step(9), Hsla::from(rgb_hex(0x888888)));
  EXPECT_EQ(scale.step(12), Hsla::from(rgba_hex(0xbbbbbb80)));
}

TEST(ColorScaleDeathTest, BadTextOrStepStopsTheProgram) {
  std::array<std::string_view, 12> texts = greys;
  // Five digits fit none of the accepted hex lengths, so the parse fails.
  texts[5] = "#55555";
  EXPECT_DEATH(color_scale_from_static(texts), "color should be valid: invalid RGBA hex color: '#55555'");
  const ColorScale scale = color_scale_from_static(greys);
  // Steps 0 and 13 lie just outside the valid range at either end.
  EXPECT_DEATH((void)scale.step(0), "a colour scale has steps 1 to 12, not 0");
  EXPECT_DEATH((void)scale.step(13), "a colour scale has steps 1 to 12, not 13");
}

}  // namespace
}  // namespace color
