/*
 * Exercises the colour operations on Hsla and ColorStop, their printed forms, and the in-place
 * pixel swaps. Colours are compared with EXPECT_EQ, which uses Hsla's bit-pattern equality, so
 * those expectations are exact and even the sign of a zero counts. Where arithmetic may round,
 * single components are compared with EXPECT_FLOAT_EQ or EXPECT_NEAR instead. The pixel tests
 * compare whole buffers, so bytes that should stay put are checked as well.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include <fmt/core.h>

#include "color/color.h"
#include "color/color_stop.h"
#include "color/hsla.h"
#include "color/swap_rgba_to_bgra.h"

namespace color {
namespace {

TEST(Hsla, ConstructorsClampEachComponent) {
  // A full turn is stored as hue 1, not wrapped to 0; likewise 400 degrees below clamps to 1 and
  // does not become 40 degrees.
  EXPECT_EQ(hsla(360, 50, 50, 1), (Hsla{1.0f, 0.5f, 0.5f, 1.0f}));
  EXPECT_EQ(hsla(-30, 150, -5, 1.5f), (Hsla{0.0f, 1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(hsla(400, 0, 100, -1), (Hsla{1.0f, 0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(hsl(90, 100, 50), (Hsla{0.25f, 1.0f, 0.5f, 1.0f}));
  EXPECT_EQ(black(), (Hsla{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(transparent_white(), (Hsla{0.0f, 0.0f, 1.0f, 0.0f}));
}

TEST(Hsla, TransparentExactlyAtAlphaZero) {
  EXPECT_TRUE(transparent_black().is_transparent());
  // The test is a float comparison, under which -0 equals 0, unlike the bitwise equality of whole
  // colours.
  EXPECT_TRUE((Hsla{0.5f, 0.5f, 0.5f, -0.0f}).is_transparent());
  EXPECT_FALSE((Hsla{0.0f, 0.0f, 0.0f, 1e-6f}).is_transparent());
  EXPECT_FALSE((Hsla{0.0f, 0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()}).is_transparent());
}

TEST(Hsla, FadeSaturateAndLightMoveOneComponentTowardOneOrZero) {
  // Each adjustment moves its own component of the same base by the same
  // rule, and leaves the other three as they were.
  const Hsla base{0.3f, 0.6f, 0.6f, 0.6f};
  struct Adjustment {
    const char* name;
    Hsla (Hsla::*adjust)(float) const;
    float Hsla::*component;
  };
  // Member pointers pair each method with the one component it may change, so a single loop covers
  // all three.
  const Adjustment adjustments[] = {
      {"fade", &Hsla::fade, &Hsla::a},
      {"saturate", &Hsla::saturate, &Hsla::s},
      {"light", &Hsla::light, &Hsla::l},
  };
  struct Case {
    float factor;
    float moved;
  };
  // From 0.6, a factor of 0.5 gives 0.5 * (1 - 0.6) + 0.6 = 0.8, and -0.5 gives (-0.5 + 1) * 0.6 =
  // 0.3. The outermost factors show that going past 1 or -1 adds nothing.
  const Case cases[] = {
      {1.5f, 1.0f}, {1.0f, 1.0f}, {0.5f, 0.8f}, {0.0f, 0.6f}, {-0.5f, 0.3f}, {-1.0f, 0.0f}, {-2.0f, 0.0f},
  };
  for (const Adjustment& adjustment : adjustments) {
    for (const Case& c : cases) {
      const Hsla adjusted = (base.*adjustment.adjust)(c.factor);
      EXPECT_FLOAT_EQ(adjusted.*adjustment.component, c.moved) << adjustment.name << " by " << c.factor;
      // Putting the moved component back must restore the base exactly; any other component that
      // had changed would show up in the comparison.
      Hsla others = adjusted;
      others.*adjustment.component = base.*adjustment.component;
      EXPECT_EQ(others, base) << adjustment.name << " changes only its own component";
    }
    EXPECT_EQ((base.*adjustment.adjust)(0.0f), base) << adjustment.name << " by 0 is the identity";
  }
  // Opacity 0.3 gives the factor -0.7, and (-0.7 + 1) * 1 is 0.3 up to rounding.
  EXPECT_FLOAT_EQ(black().fade(fade_factor_from_opacity(0.3f)).a, 0.3f);
  EXPECT_FLOAT_EQ(fade_factor_from_opacity(2.0f), 0.0f);
  EXPECT_FLOAT_EQ(fade_factor_from_opacity(-1.0f), -1.0f);
  EXPECT_EQ((ColorStop{0.25f, black()}).fade(-0.5f), (ColorStop{0.25f, black().set_alpha(0.5f)}));
}

TEST(Hsla, AlphaClampsWhereSetAlphaDoesNot) {
  EXPECT_EQ(white().alpha(1.5f), white());
  EXPECT_EQ(white().alpha(-0.5f), transparent_white());
  EXPECT_EQ(white().alpha(0.25f).a, 0.25f);
  EXPECT_EQ(white().set_alpha(1.5f).a, 1.5f);
  EXPECT_EQ(white().set_alpha(-0.5f).a, -0.5f);
}

TEST(Hsla, EqualityComparesBitPatterns) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(hsla_unit(0, 0, 0, 1), black());
  // The hue -1 clamps to 0 and the saturation 2 to 1, which are red's own components.
  EXPECT_EQ(hsla_unit(-1, 2, 0.5f, 1), red());
  EXPECT_NE((Hsla{-0.0f, 0.0f, 0.0f, 1.0f}), black()) << "-0 is not 0";
  EXPECT_EQ((Hsla{nan, 0.0f, 0.0f, 1.0f}), (Hsla{nan, 0.0f, 0.0f, 1.0f})) << "a NaN equals the same NaN";
  // Negating a NaN flips its sign bit, so the two patterns differ.
  EXPECT_NE((Hsla{nan, 0.0f, 0.0f, 1.0f}), (Hsla{-nan, 0.0f, 0.0f, 1.0f}));
  EXPECT_NE(black(), white());
}

TEST(Hsla, FadeOutMultipliesAlpha) {
  EXPECT_FLOAT_EQ((Hsla{0, 0, 0, 0.8f}).fade_out(0.25f).a, 0.6f);
  // An amount of 3 acts as 1 and removes all alpha; -1 below acts as 0, so fading out cannot raise
  // it.
  EXPECT_FLOAT_EQ((Hsla{0, 0, 0, 0.8f}).fade_out(3.0f).a, 0.0f);
  EXPECT_FLOAT_EQ((Hsla{0, 0, 0, 0.8f}).fade_out(-1.0f).a, 0.8f);
}

TEST(Hsla, BlendLaysTheOtherColourOverKeepingOwnAlpha) {
  const Hsla base = hsla(0, 0, 0, 0.7f);  // black
  // The result is the top colour with its alpha of 1; the base's 0.7 is kept only when the colours
  // are really mixed or the top is transparent.
  EXPECT_EQ(base.blend(hsl(120, 100, 50)), hsl(120, 100, 50)) << "opaque on top wins outright";
  EXPECT_EQ(base.blend(hsla(120, 100, 50, 0)), base) << "transparent on top changes nothing";

  const Hsla half = base.blend(hsla(0, 0, 100, 0.5f));  // white at half alpha
  EXPECT_FLOAT_EQ(half.l, 0.5f);
  EXPECT_FLOAT_EQ(half.s, 0.0f);
  EXPECT_FLOAT_EQ(half.a, 0.7f);

  // The largest channel is 0.5 and the smallest 0, so lightness is 0.25 and saturation 0.5 / (2 *
  // 0.25) = 1; the hue is 5/6, or 300 degrees.
  const Hsla tinted = hsl(0, 100, 50).blend(hsla(240, 100, 50, 0.5f));  // red under half blue: rgb(0.5, 0, 0.5)
  EXPECT_NEAR(tinted.h, 5.0f / 6.0f, 1e-6f);
  EXPECT_NEAR(tinted.s, 1.0f, 1e-6f);
  EXPECT_NEAR(tinted.l, 0.25f, 1e-6f);
  EXPECT_FLOAT_EQ(tinted.a, 1.0f);
}

TEST(Hsla, InterpolateRunsThroughRgb) {
  const Hsla red = hsl(0, 100, 50);
  const Hsla cyan = hsl(180, 100, 50);
  // Fading cyan by -0.5 leaves it alpha 0.5, so halfway the alpha is 1 + (0.5 - 1) * 0.5 = 0.75.
  // The channels of (1, 0, 0) and (0, 1, 1) all meet at 0.5.
  const Hsla middle = red.interpolate(cyan.fade(-0.5f), 0.5f);
  EXPECT_FLOAT_EQ(middle.s, 0.0f) << "complements meet in grey";
  EXPECT_FLOAT_EQ(middle.l, 0.5f);
  EXPECT_FLOAT_EQ(middle.a, 0.75f);
  EXPECT_EQ(red.interpolate(cyan, 0.0f), red);
  EXPECT_EQ(red.interpolate(cyan, 1.0f), cyan);
  // Hue 1 and hue 0 differ in bits, so this passes only because the conversion back from RGB
  // yields 0, even at t = 0.
  EXPECT_EQ(hsl(360, 100, 50).interpolate(black(), 0.0f), red) << "hue 1 is hue 0";
}

TEST(Hsla, PrintedForms) {
  EXPECT_EQ(fmt::format("{}", red()), "hsla(0.00, 100.00%, 50.00%, 1.00)");
  EXPECT_EQ(fmt::format("{}", hsla(211, 97, 85, 0.3f)), "hsla(211.00, 97.00%, 85.00%, 0.30)");
  // The components 0.25, 0.5 and 0.25 are exact in binary, so the text shows no rounding digits.
  EXPECT_EQ(fmt::format("{:?}", hsla(90, 50, 25, 1)), "Hsla { h: 0.25, s: 0.5, l: 0.25, a: 1.0 }");
  EXPECT_EQ(fmt::format("{:?}", ColorStop{0.5f, black()}),
            "ColorStop { position: 0.5, color: Hsla { h: 0.0, s: 0.0, l: 0.0, a: 1.0 } }");
}

TEST(PixelSwap, ExchangesRedAndBlue) {
  std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(swap_rgba_to_bgra(pixels));
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
}

TEST(PixelSwap, PremultipliedBecomesStraight) {
  // Three pixels: half covered, fully transparent and opaque. The first divides by about 0.502
  // after the swap, so 25, 50, 100 become 49, 99, 199; the others are only reordered, since alpha
  // 0 skips the division and alpha 255 divides by 1.
  std::vector<std::uint8_t> pixels = {100, 50, 25, 128, 10, 20, 30, 0, 10, 20, 30, 255};
  ASSERT_TRUE(swap_rgba_to_bgra_pa(pixels));
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{49, 99, 199, 128, 30, 20, 10, 0, 30, 20, 10, 255}));

  // The fifth byte lies past the pixel and must survive as 9.
  std::uint8_t one[] = {100, 50, 25, 128, 9};
  swap_rgba_pa_to_bgra(one);
  EXPECT_EQ(std::vector<std::uint8_t>(one, one + 5), (std::vector<std::uint8_t>{49, 99, 199, 128, 9}));
}

TEST(PixelSwap, LengthsNotAMultipleOfFourFailUntouched) {
  // Six bytes hold one whole pixel and two extra bytes, so a swap begun before the length check
  // would show in the first four.
  std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6};
  const auto straight = swap_rgba_to_bgra(pixels);
  ASSERT_FALSE(straight);
  EXPECT_EQ(straight.error().message(), "swap_r_and_b value must be a multiple of 4");
  const auto premultiplied = swap_rgba_to_bgra_pa(pixels);
  ASSERT_FALSE(premultiplied);
  EXPECT_EQ(premultiplied.error().message(), "swap_r_and_b_pa color must be a multiple of 4");
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(PixelSwapDeathTest, OnePixelNeedsFourBytes) {
  std::uint8_t three[] = {1, 2, 3};
  EXPECT_DEATH(swap_rgba_pa_to_bgra(three), "index out of range");
}

}  // namespace
}  // namespace color
