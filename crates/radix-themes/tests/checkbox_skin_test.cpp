// The radix checkbox: size and corners, the variants unchecked and checked,
// high contrast, and the disabled box.

#include <gtest/gtest.h>

#include <cstdint>

#include "geometry/length.h"
#include "headless/checkbox/checkbox.h"
#include "radix_themes/components/checkbox/checkbox.h"
#include "radix_themes/xtheme/theme.h"

namespace radix_themes::components::checkbox {
namespace {

using geometry::px;
using xtheme::AccentColor;
using xtheme::Theme;

const xtheme::Color& record(const Theme& theme, AccentColor color) { return theme.theme_polychromy().record(color); }

TEST(RadixCheckbox, TheDefaultIsASixteenPixelIndigoTint) {
  const Theme theme;
  const CheckboxState state{};
  const CheckboxSkin skin;
  const StyleRefinement box = skin.refine_checkbox_polychromy(skin.refine_checkbox_geometry({}, state, theme), state, theme);
  EXPECT_EQ(box.size.width, geometry::Length(px(16)));
  EXPECT_EQ(box.corner_radii.top_left, geometry::AbsoluteLength(px(3)));
  const auto& indigo = record(theme, AccentColor::Indigo);
  EXPECT_EQ(box.background, zuda::style::Background(indigo.alpha_scale.step(5)));
  EXPECT_EQ(skin.refine_checkbox_checked_polychromy({}, state, theme).background,
            zuda::style::Background(indigo.alpha_scale.step(5)));
  EXPECT_EQ(render_check(state, theme).style().text->color, indigo.alpha_scale.step(11));
}

TEST(RadixCheckbox, RingedTomatoUncheckedCheckedAndHighContrast) {
  const Theme theme;
  CheckboxState state;
  state.variant = 2;
  state.color = static_cast<std::uint8_t>(AccentColor::Tomato);
  const CheckboxSkin skin;
  const auto& tomato = record(theme, AccentColor::Tomato);
  const StyleRefinement box = skin.refine_checkbox_polychromy({}, state, theme);
  EXPECT_EQ(box.background, zuda::style::Background(tomato.surface));
  ASSERT_EQ(box.box_shadow->size(), 1u);
  EXPECT_FALSE(box.box_shadow->front().inset);
  EXPECT_EQ(box.box_shadow->front().color, theme.theme_polychromy().muted_color().alpha_scale.step(7));

  const StyleRefinement checked = skin.refine_checkbox_checked_polychromy({}, state, theme);
  EXPECT_EQ(checked.background, zuda::style::Background(tomato.scale.step(9)));
  EXPECT_EQ(checked.box_shadow, zuda::style::BoxShadows{}) << "the ring goes";
  EXPECT_EQ(render_check(state, theme).style().text->color, tomato.contrast);
  state.high_contrast = true;
  EXPECT_EQ(skin.refine_checkbox_checked_polychromy({}, state, theme).background,
            zuda::style::Background(tomato.scale.step(12)));
}

TEST(RadixCheckbox, ADisabledMarkIsGray) {
  const Theme theme;
  CheckboxState state;
  state.disabled = true;
  EXPECT_EQ(render_check(state, theme).style().text->color,
            theme.theme_polychromy().muted_color().alpha_scale.step(8));
}

}  // namespace
}  // namespace radix_themes::components::checkbox
