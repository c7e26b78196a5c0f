/*
 * Tests the arithmetic behind animations without a window or a running clock. Animation::progress
 * receives both the start and the current instant, so a table of elapsed times covers single,
 * repeating and zero-length runs. Easing curves are checked at points that can be worked out by
 * hand. The remaining tests mix two style refinements, mostly halfway, and pin down which fields
 * move, which keep the starting value and which come out unset.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "zuda/animation/animation.h"
#include "zuda/style/style_interpolation.h"

namespace zuda::animation {
namespace {

using namespace std::chrono_literals;
using geometry::px;
using geometry::rems;
using style::StyleRefinement;

// A fixed start is enough, because progress depends on the difference between the two instants.
constexpr executor::Instant kStart{};

// 1500 ms must come back as one whole second plus 500,000,000 ns; the cast to seconds truncates,
// which isolates the first part. An animation without a duration reports no progress at all rather
// than zero.
TEST(Animation, SetDurationMillisSplitsSecondsAndNanoseconds) {
  const Animation animation = Animation().set_duration_millis(1500);
  ASSERT_TRUE(animation.duration().has_value());
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(*animation.duration()), 1s);
  EXPECT_EQ(*animation.duration() - 1s, 500'000'000ns);
  EXPECT_FALSE(Animation().duration().has_value());
  EXPECT_FALSE(Animation().progress(kStart, kStart + 1s).has_value()) << "no duration, nothing animates";
}

// A single run is limited to the range 0 to 1 and is complete only when the elapsed time exceeds
// the duration. A repeating run is never complete in these cases. It still shows 1.0 at exactly
// one duration, but 0.0 at exactly two, and 2250 ms leaves 250 ms of the third round, or 0.25.
TEST(Animation, ProgressWrapsWhenRepeatingAndCompletesOnlyPastTheEnd) {
  struct Case {
    const char* label;
    bool repeat;
    std::chrono::nanoseconds elapsed;
    float progress;
    bool complete;
  };
  const Case cases[] = {
      {"single, a quarter", false, 250ms, 0.25f, false},
      {"single, exactly the end is not complete", false, 1s, 1.0f, false},
      {"single, past the end", false, 1s + 1ms, 1.0f, true},
      {"single, long past the end", false, 5s, 1.0f, true},
      {"repeat, exactly the end", true, 1s, 1.0f, false},
      {"repeat, exactly two", true, 2s, 0.0f, false},
      {"repeat, two and a quarter", true, 2250ms, 0.25f, false},
      {"a start in the future counts as the start", false, -1s, 0.0f, false},
  };
  for (const Case& c : cases) {
    Animation animation = Animation().set_duration_millis(1000);
    // repeat is called on a moved animation and its result assigned back, so the builder chain
    // continues on the same variable.
    if (c.repeat) animation = std::move(animation).repeat();
    const std::optional<AnimationProgress> progress = animation.progress(kStart, kStart + c.elapsed);
    ASSERT_TRUE(progress.has_value()) << c.label;
    EXPECT_FLOAT_EQ(progress->progress, c.progress) << c.label;
    EXPECT_EQ(progress->complete, c.complete) << c.label;
  }
}

TEST(Animation, AZeroDurationIsCompleteAtOnce) {
  // Not 0 / 0: the end, once.
  const std::optional<AnimationProgress> progress = Animation().set_duration_millis(0).progress(kStart, kStart);
  ASSERT_TRUE(progress.has_value());
  EXPECT_EQ(progress->progress, 1.0f);
  EXPECT_TRUE(progress->complete);
}

TEST(Easing, CurvesAtTheirReferencePoints) {
  EXPECT_FLOAT_EQ(easing::cubic_bezier(0, 0, 1, 1)(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(easing::ease_in_out(0.25f), 0.125f);
  EXPECT_FLOAT_EQ(easing::ease_in_out(0.75f), 0.875f);
  EXPECT_FLOAT_EQ(easing::linear(0.3f), 0.3f);
  EXPECT_FLOAT_EQ(easing::ease_in_sine(1.0f), 1.0f - std::cos(3.1415927f * 0.5f));
  EXPECT_FLOAT_EQ(easing::ease_in_sine(0.0f), 0.0f);
  // Both ends must map to themselves, or an animation would begin or finish away from its given
  // styles.
  for (float t : {0.0f, 1.0f}) {
    EXPECT_FLOAT_EQ(easing::ease_in_out(t), t);
    EXPECT_FLOAT_EQ(easing::cubic_bezier(0.42f, 0.1f, 0.58f, 0.9f)(t), t);
  }
}

TEST(Easing, OnEasingReplacesTheSharedFunction) {
  const Animation animation = Animation().on_easing(easing::ease_in_out);
  const Animation copy = animation;
  // This compares the handles, not results of the curves: copying an animation shares its function
  // instead of duplicating it.
  EXPECT_EQ(copy.easing(), animation.easing()) << "copies share one function";
  EXPECT_FLOAT_EQ((*animation.easing())(0.25f), 0.125f);
  EXPECT_FLOAT_EQ((*Animation().easing())(0.25f), 0.25f) << "linear by default";
}

// With 16 px to a rem, 1 rem toward 32 px is 16 toward 32, so 24 px; 16 px toward 2 rems is 1
// toward 2, so 1.5 rems. Fractions and auto have no fixed pixel value here, and a pair containing
// one keeps the starting length.
TEST(StyleInterpolation, LengthsMixInTheTargetUnitAtSixteenPixelsARem) {
  struct Case {
    const char* label;
    geometry::Length from;
    geometry::Length to;
    geometry::Length expected;
  };
  const Case cases[] = {
      {"rems toward pixels", rems(1), px(32), px(24)},
      {"pixels toward rems", px(16), rems(2), rems(1.5f)},
      {"a fraction stays", geometry::relative(0.5f), px(100), geometry::relative(0.5f)},
      {"toward a fraction stays", px(10), geometry::relative(0.5f), px(10)},
      {"auto stays", geometry::auto_(), px(100), geometry::auto_()},
  };
  for (const Case& c : cases) {
    StyleRefinement from;
    StyleRefinement to;
    // The same pair goes through a margin and a size, so both fields are held to one rule.
    from.margin.left = c.from;
    to.margin.left = c.to;
    from.size.width = c.from;
    to.size.width = c.to;
    const StyleRefinement mixed = style::interpolate(from, to, 0.5f);
    EXPECT_EQ(mixed.margin.left, c.expected) << c.label;
    EXPECT_EQ(mixed.size.width, c.expected) << c.label;
  }
}

// Each part is decided separately: set on both sides it is mixed, set in from alone it keeps that
// value, and set in to alone it stays unset. Thus padding.top becomes 15 while padding.left has no
// value, although both belong to one padding.
TEST(StyleInterpolation, PartsMixOnlyWhereBothAreSet) {
  StyleRefinement from;
  StyleRefinement to;
  from.padding.top = px(10);
  to.padding.top = px(20);
  from.padding.bottom = px(4);  // to leaves it unset: from's
  to.padding.left = px(8);      // from leaves it unset: unset
  from.inset.right = px(0);
  to.inset.right = px(10);
  from.corner_radii.top_left = px(2);
  to.corner_radii.top_left = px(6);
  from.size.height = px(1);
  const StyleRefinement mixed = style::interpolate(from, to, 0.5f);
  EXPECT_EQ(mixed.padding.top, geometry::DefiniteLength(px(15)));
  EXPECT_EQ(mixed.padding.bottom, geometry::DefiniteLength(px(4)));
  EXPECT_EQ(mixed.padding.left, std::nullopt);
  EXPECT_EQ(mixed.inset.right, geometry::Length(px(5)));
  EXPECT_EQ(mixed.corner_radii.top_left, geometry::AbsoluteLength(px(4)));
  EXPECT_EQ(mixed.size.height, geometry::Length(px(1)));
}

// Anything other than two solid colours returns the starting background unchanged. That includes
// an unset start, which stays unset even though the target is white.
TEST(StyleInterpolation, BackgroundsMixOnlyWhenBothAreSolid) {
  const color::Hsla black = color::hsla(0, 0, 0, 1);
  const color::Hsla white = color::hsla(0, 0, 100, 1);
  const style::Background gradient = style::LinearGradient{};
  struct Case {
    const char* label;
    std::optional<style::Background> from;
    std::optional<style::Background> to;
    std::optional<style::Background> expected;
  };
  const Case cases[] = {
      {"two solids", black, white, style::Background(black.interpolate(white, 0.5f))},
      {"from unset", std::nullopt, white, std::nullopt},
      {"to unset", black, std::nullopt, black},
      {"a gradient toward a solid keeps the gradient", gradient, white, gradient},
      {"a solid toward a gradient keeps the solid", black, gradient, black},
  };
  for (const Case& c : cases) {
    StyleRefinement from;
    StyleRefinement to;
    from.background = c.from;
    to.background = c.to;
    EXPECT_EQ(style::interpolate(from, to, 0.5f).background, c.expected) << c.label;
  }
}

// Opacity, border colour and minimum width are set on both sides and still come out unset, as does
// display, set in from alone. Comparing the entire refinement, not single fields, makes an
// unexpected extra field fail the test. Extending interpolation to another of these properties
// means updating expected here.
TEST(StyleInterpolation, OnlyTheMovingFieldsAreSet) {
  StyleRefinement from;
  StyleRefinement to;
  from.opacity = 0.0f;
  to.opacity = 1.0f;
  from.display = style::Display::Flex;
  from.border_color = color::hsla(0, 0, 0, 1);
  to.border_color = color::hsla(0, 0, 100, 1);
  from.min_size.width = px(1);
  to.min_size.width = px(3);
  from.margin.top = px(0);
  to.margin.top = px(10);
  StyleRefinement expected;
  expected.margin.top = px(5);
  EXPECT_EQ(style::interpolate(from, to, 0.5f), expected);
}

// Within a text style, colours follow the both-or-start rule, while other fields are taken from
// from, even when that means unset: the target's 30 px font size is dropped.
TEST(StyleInterpolation, TextColoursMixAndTheRestComesFromTheStart) {
  const color::Hsla black = color::hsla(0, 0, 0, 1);
  const color::Hsla white = color::hsla(0, 0, 100, 1);
  style::TextStyleRefinement from;
  style::TextStyleRefinement to;
  from.color = black;
  to.color = white;
  from.background_color = black;  // to's unset: from's
  to.font_size = px(30);          // not a colour: from's (unset)
  from.font_family = xstd::SharedString("Serif");
  const style::TextStyleRefinement mixed = style::interpolate(from, to, 0.5f);
  EXPECT_EQ(mixed.color, black.interpolate(white, 0.5f));
  EXPECT_EQ(mixed.background_color, black);
  EXPECT_EQ(mixed.font_size, std::nullopt);
  EXPECT_EQ(mixed.font_family, xstd::SharedString("Serif"));

  // The same rule applies to the text block as a whole. Present in from alone, it is copied
  // unmixed; present in to alone, the result has no text.
  StyleRefinement only_from;
  only_from.text = from;
  EXPECT_EQ(style::interpolate(only_from, StyleRefinement(), 0.5f).text, from) << "text only in from: from's copy";
  StyleRefinement only_to;
  only_to.text = to;
  EXPECT_EQ(style::interpolate(StyleRefinement(), only_to, 0.5f).text, std::nullopt);
  // With text on both sides, the outer function must agree with mixing the two text styles
  // directly.
  StyleRefinement both_from;
  both_from.text = from;
  StyleRefinement both_to;
  both_to.text = to;
  EXPECT_EQ(style::interpolate(both_from, both_to, 0.5f).text, mixed);
}

}  // namespace
}  // namespace zuda::animation
