/*
 * Checks the parts of a radix theme that are not plain colours: its numeric scales, how a radius
 * resolves to pixels, the layers of the shadow levels and the focus outlines. Shadows and outlines
 * draw their colours from the theme's polychromy, so those tests switch the mode on one Theme and
 * compare again. Some later checks therefore depend on the mode that an earlier step left behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "color/hsla.h"
#include "radix_themes/xtheme/focus_ring.h"
#include "radix_themes/xtheme/radius.h"
#include "radix_themes/xtheme/shadow.h"
#include "radix_themes/xtheme/theme.h"
#include "radix_themes/xtheme/xrender_color.h"
#include "zuda/style/style.h"

namespace radix_themes::xtheme {
namespace {

using geometry::px;
using xsystem::xtheme::ThemeMode;
using zuda::style::BoxShadows;
using zuda::style::StyleRefinement;

TEST(RadixTheme, ScalesOfAFreshTheme) {
  const Theme theme;
  EXPECT_EQ(theme.theme_mode(), ThemeMode::Light);
  EXPECT_EQ(theme.radius(), Radius::medium());
  // Indexing with brackets starts at 0, so [1] is the second radius; `step` and `level` on the
  // colour and shadow scales count from 1.
  EXPECT_EQ(theme.radius_scale()[1], px(4));
  EXPECT_EQ(theme.font_size_scale()[8], px(60));
  EXPECT_EQ(theme.line_height_scale()[3], px(26));
  EXPECT_EQ(theme.font_weights().semibold.value, 600.0f);
  EXPECT_TRUE(theme.scaling());

  // The addresses are compared: without an argument the accessor returns the very scale that
  // `true` selects, because the scaling flag of a fresh theme is set.
  EXPECT_EQ(&theme.space_scale(), &theme.space_scale(true)) << "the theme's flag picks the full scale";
  EXPECT_EQ(theme.space_scale()[0], px(4));
  EXPECT_EQ(theme.space_scale(true)[8], px(64));
  // 3.3 has no exact float representation, so this one check allows for rounding while its
  // neighbours compare exactly.
  EXPECT_FLOAT_EQ(theme.space_scale(false)[0].value, 3.3f);
  EXPECT_EQ(theme.space_scale(false)[6], px(33));

  const Theme rounded = Theme().set_radius(Radius::full());
  EXPECT_EQ(rounded.radius(), Radius::full());
}

// With a base of 4 px, small gives 3, medium the base itself and large 6. None, full and custom do
// not follow the base: custom 5 stays 5.
TEST(RadixTheme, RadiusResolvesAgainstTheSkinsBaseStep) {
  struct Case {
    Radius radius;
    float expected;
  };
  const Case cases[] = {
      {Radius::none(), 0.0f},
      {Radius::small(), 3.0f},
      {Radius::medium(), 4.0f},
      {Radius::large(), 6.0f},
      {Radius::full(), std::numeric_limits<float>::max()},
      {Radius::custom(px(5)), 5.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.radius.resolve(px(4)), px(c.expected)) << static_cast<int>(c.radius.kind());
  }
  // Equality covers the custom length as well as the kind, so two custom radii of different sizes
  // differ.
  EXPECT_EQ(Radius::custom(px(5)), Radius::custom(px(5)));
  EXPECT_NE(Radius::custom(px(5)), Radius::custom(px(6)));
}

TEST(RadixTheme, ShadowLevelsOfEachMode) {
  Theme theme;
  const auto all_inset = [](const BoxShadows& layers) {
    return std::ranges::all_of(layers, [](const auto& layer) { return layer.inset; });
  };
  // `auto` makes a copy, which must be taken before the mode changes: the loop at the end still
  // needs the light levels when the theme is already dark.
  const auto light = theme.theme_polychromy().shadow();
  EXPECT_EQ(light, light_shadow(theme.theme_polychromy()));
  EXPECT_EQ(light.level(1).size(), 3u);
  EXPECT_TRUE(all_inset(light.level(1)));
  EXPECT_EQ(light.level(2).size(), 5u);

  theme.set_theme_mode_(ThemeMode::Dark);
  const ThemePolychromy& polychromy = theme.theme_polychromy();
  const auto dark = polychromy.shadow();
  EXPECT_EQ(dark, dark_shadow(polychromy));
  EXPECT_EQ(dark.level(1).size(), 4u);
  EXPECT_TRUE(all_inset(dark.level(1)));
  EXPECT_EQ(dark.level(6).back().color, polychromy.black_alpha().step(11));
  EXPECT_EQ(dark.level(6).back().color.a, 0xe6 / 255.0f);
  EXPECT_EQ(dark.level(6).back().spread_radius, px(-20));

  // Levels 2 to 6 are outer shadows, each starting with a 1 px ring in a gray alpha step.
  const std::pair<xsystem::xtheme::SixScale<BoxShadows>, color::Hsla> modes[] = {
      {light, Color::slate(ThemeMode::Light).alpha_scale.step(3)},
      {dark, Color::slate(ThemeMode::Dark).alpha_scale.step(6)},
  };
  for (const auto& [levels, ring_color] : modes) {
    // Levels count from 1, and level 1 is left out because its layers are all inset, as checked
    // above.
    for (std::size_t level = 2; level <= 6; ++level) {
      EXPECT_FALSE(std::ranges::any_of(levels.level(level), [](const auto& layer) { return layer.inset; }));
      const zuda::style::BoxShadow& ring = levels.level(level).front();
      EXPECT_EQ(ring.spread_radius, px(1)) << level;
      // With no blur and no offset, the 1 px spread alone shows, as a hard line around the box.
      EXPECT_EQ(ring.blur_radius, px(0)) << level;
      EXPECT_EQ(ring.offset, (geometry::Point<geometry::Pixels>{px(0), px(0)})) << level;
      EXPECT_EQ(ring.color, ring_color) << level;
    }
  }
}

TEST(RadixTheme, FocusRings) {
  Theme theme;
  StyleRefinement faded;
  // The opacity has nothing to do with focus; it is set to show that the refinement keeps fields
  // it does not own.
  faded.opacity = 0.5f;

  for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
    theme.set_theme_mode_(mode);
    const StyleRefinement focused = refine_focused_polychromy(faded, std::nullopt, ColorVariant::Accent, theme);
    EXPECT_EQ(focused.outline_width, geometry::AbsoluteLength(px(2)));
    EXPECT_EQ(focused.outline_offset, geometry::AbsoluteLength(px(-1)));
    EXPECT_EQ(focused.outline_color, Color::indigo(mode).alpha_scale.step(8));
    EXPECT_EQ(focused.opacity, 0.5f) << "other fields stay";

    // The Gray role ignores the component's colour, so both the empty option and Tomato must give
    // slate's a8.
    for (std::optional<AccentColor> color : {std::optional<AccentColor>{}, std::optional{AccentColor::Tomato}}) {
      EXPECT_EQ(refine_focused_polychromy({}, color, ColorVariant::Gray, theme).outline_color,
                Color::slate(mode).alpha_scale.step(8));
    }
    EXPECT_EQ(refine_focused_polychromy({}, AccentColor::Tomato, ColorVariant::Second, theme).outline_color,
              Color::tomato(mode).alpha_scale.step(8));
  }

  StyleRefinement offset;
  offset.outline_offset = px(3);
  // The loop ended on Dark, so the theme is still dark here and the expected outline is dark
  // slate. This function leaves the offset alone: 3 px stays 3 px and an unset one stays unset,
  // whereas the focused style above sets -1 px.
  const StyleRefinement disabled = render_disabled_focused_polychromy(offset, theme);
  EXPECT_EQ(disabled.outline_width, geometry::AbsoluteLength(px(2)));
  EXPECT_EQ(disabled.outline_color, Color::slate(ThemeMode::Dark).alpha_scale.step(8));
  EXPECT_EQ(disabled.outline_offset, geometry::AbsoluteLength(px(3)));
  EXPECT_FALSE(render_disabled_focused_polychromy({}, theme).outline_offset.has_value());
}

}  // namespace
}  // namespace radix_themes::xtheme
