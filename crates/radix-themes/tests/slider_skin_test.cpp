// The radix slider: the range colour by colour and role, the thumb in both
// modes, the rings, and the skin entity that pushes the four styles.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "geometry/length.h"
#include "headless/slider/slider_state.h"
#include "headless/slider/slider_style.h"
#include "radix_themes/components/slider/slider.h"
#include "radix_themes/xtheme/theme.h"

namespace radix_themes::components::slider {
namespace {

using xsystem::xtheme::ThemeMode;
using xtheme::AccentColor;
using xtheme::ColorVariant;
using xtheme::Theme;

TEST(RadixSlider, TheRangeTakesTheRecordOfItsColourAndRole) {
  const Theme theme;
  const auto& polychromy = theme.theme_polychromy();
  const SharedSliderState state = headless::slider::new_slider_state();
  // The state is shared by all the calls and keeps its values between them. Both fields are
  // written each time, so no case depends on the one before it.
  const auto range = [&](ColorVariant role, std::uint8_t color) {
    state->borrow_mut()->color_variant = static_cast<std::uint8_t>(role);
    state->borrow_mut()->color = color;
    return SliderSkin{}.refine_slider_range_polychromy({}, state, theme).background;
  };
  // With this value stored, the accent role is expected to fall back to the Indigo record; with
  // tomato stored, the same role gives Tomato.
  const std::uint8_t none = 26;
  const std::uint8_t tomato = static_cast<std::uint8_t>(AccentColor::Tomato);
  EXPECT_EQ(range(ColorVariant::Gray, none), zuda::style::Background(polychromy.muted_color().scale.step(9)));
  EXPECT_EQ(range(ColorVariant::Accent, none), zuda::style::Background(polychromy.record(AccentColor::Indigo).scale.step(9)));
  EXPECT_EQ(range(ColorVariant::Accent, tomato), zuda::style::Background(polychromy.record(AccentColor::Tomato).scale.step(9)));
  EXPECT_EQ(range(ColorVariant::Gray, tomato), zuda::style::Background(polychromy.muted_color().scale.step(9)))
      << "gray ignores the colour";
}

TEST(RadixSlider, RingsAndTheThumbInBothModes) {
  const SharedSliderState state = headless::slider::new_slider_state();
  for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
    Theme theme;
    theme.set_theme_mode_(mode);
    // All the styles are made from one unchanged state, so a difference between the passes can
    // come only from the theme's mode. The thumb is expected to stay white in both.
    const SliderStyles styles = slider_styles(state, theme);
    EXPECT_EQ(styles.thumb.background, zuda::style::Background(color::white()));
    // Fatal, because front() on an empty list would be undefined.
    ASSERT_EQ(styles.thumb.box_shadow->size(), 1u);
    EXPECT_FALSE(styles.thumb.box_shadow->front().inset) << "the thumb's ring is outside it";
    EXPECT_EQ(styles.thumb.box_shadow->front().color, theme.theme_polychromy().black_alpha().step(4));
    // Range and track wear the same ring, 1 px wide and drawn inwards, so it adds nothing to their
    // outer size. The loop goes over pointers to avoid copying the styles.
    for (const auto* inside : {&styles.range, &styles.track}) {
      ASSERT_EQ(inside->box_shadow->size(), 1u);
      EXPECT_TRUE(inside->box_shadow->front().inset);
      EXPECT_EQ(inside->box_shadow->front().spread_radius, geometry::px(1));
      EXPECT_EQ(inside->box_shadow->front().color, theme.theme_polychromy().muted_color().alpha_scale.step(5));
    }
    EXPECT_EQ(styles.track.background,
              zuda::style::Background(theme.theme_polychromy().muted_color().alpha_scale.step(3)));
  }
}

// The theme's scale sizes body, track and thumb; the compact one (which the
// theme's scaling flag picks) makes them 0.825 times as thick, less the
// thumb's fixed 6 px.
TEST(RadixSlider, ThicknessOnTheFullAndTheCompactScale) {
  const struct {
    bool scaling;
    // On the compact scale the body is 12 × 0.825 = 9.9 and the track 8 × 0.825 = 6.6. The thumb
    // is the body plus 6 px, and only the body part shrinks: 9.9 + 6 = 15.9, not 18 × 0.825 =
    // 14.85.
    float body, track, thumb;
  } cases[] = {{true, 12, 8, 18}, {false, 9.9f, 6.6f, 15.9f}};
  for (const auto& each : cases) {
    const Theme theme;
    // True selects the full scale and false the compact one.
    const headless::slider::SliderSpaceScale& space = theme.space_scale(each.scaling);
    // An unset height reads as auto, and anything not in pixels becomes -1. No expected thickness
    // is negative, so such a length fails the check instead of having its bare number compared as
    // pixels.
    const auto height = [](const StyleRefinement& style) {
      const geometry::Length length = style.size.height.value_or(geometry::auto_());
      return length.kind() == geometry::LengthKind::Pixels ? length.number() : -1.0f;
    };
    // A horizontal slider is as thick as it is high, hence the height. The tolerance is there
    // because products with 0.825 are not exact in float.
    EXPECT_NEAR(height(headless::slider::refine_slider_geometry({}, geometry::Axis::Horizontal, space)), each.body,
                1e-4f) << each.scaling;
    EXPECT_NEAR(height(headless::slider::refine_slider_track_geometry({}, geometry::Axis::Horizontal, space)),
                each.track, 1e-4f) << each.scaling;
    EXPECT_NEAR(height(headless::slider::refine_slider_thumb_geometry({}, space)), each.thumb, 1e-4f) << each.scaling;
  }
}

}  // namespace
}  // namespace radix_themes::components::slider
