// The radix looks of the floating panels: the dialog's geometry by size, the
// panel colours and shadow levels of dialogs, drawers and toasts in both
// modes, and the toast card.

#include <gtest/gtest.h>

#include <cstdint>

#include "geometry/rems.h"
#include "headless/dialog/dialog_content.h"
#include "headless/drawer/drawer_content.h"
#include "headless/toaster/toast_state.h"
#include "radix_themes/components/dialog/dialog_content.h"
#include "radix_themes/components/xdrawer/drawer_content.h"
#include "radix_themes/components/xtoaster/toast.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app_manager.h"

namespace radix_themes::components::panel_skin_test {
namespace {

using geometry::px;
using xsystem::xtheme::ThemeMode;
using xtheme::Theme;
using zuda::style::Background;
using zuda::style::StyleRefinement;

// The states hold focus handles, so they need an application.
struct PanelSkinTest : ::testing::Test {
  // Google Test builds a new fixture object for each TEST_F, so every test here has its own
  // application.
  zuda::app::AppManager manager;
};

// Sets the size alone and leaves the other fields as new_ made them. The value is the stored
// index, one less than the size's name: 0 stands for size 1.
headless::dialog::DialogContentState dialog_of_size(zuda::app::App& app, std::uint8_t size) {
  headless::dialog::DialogContentState state = headless::dialog::DialogContentState::new_(app);
  state.size = size;
  return state;
}

// No window is open in these tests, so the viewport is written into the state by hand; the panel's
// extent across its axis is then checked against it.
headless::drawer::DrawerContentState drawer_over(zuda::app::App& app, float width, float height) {
  headless::drawer::DrawerContentState state = headless::drawer::DrawerContentState::new_(app);
  state.viewport_size = {px(width), px(height)};
  return state;
}

// The sides are compared one by one so that a failure names the side. The failure is reported at a
// line in here, so a caller that loops needs a SCOPED_TRACE to tell which row it came from.
void expect_all_paddings(const StyleRefinement& style, geometry::DefiniteLength expected) {
  EXPECT_EQ(style.padding.top, expected);
  EXPECT_EQ(style.padding.right, expected);
  EXPECT_EQ(style.padding.bottom, expected);
  EXPECT_EQ(style.padding.left, expected);
}

void expect_all_corners(const StyleRefinement& style, geometry::AbsoluteLength expected) {
  EXPECT_EQ(style.corner_radii.top_left, expected);
  EXPECT_EQ(style.corner_radii.top_right, expected);
  EXPECT_EQ(style.corner_radii.bottom_right, expected);
  EXPECT_EQ(style.corner_radii.bottom_left, expected);
}

TEST_F(PanelSkinTest, DialogPaddingAndCornersBySizeTheLargestKeepingTheRadiusOfTheOneBefore) {
  const Theme theme;
  const struct {
    std::uint8_t size;  // stored, 0 for size 1
    float padding;      // s3 .. s6
    // Padding grows with every size while the radius moves once, between stored 1 and 2. Stored 3
    // therefore expects 32 px of padding with the 12 px radius that stored 2 already has.
    float radius;       // radius step 4, 4, 5, 5
  } rows[] = {{0, 12, 8}, {1, 16, 8}, {2, 24, 12}, {3, 32, 12}};
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << "size " << int(row.size) + 1);
    const StyleRefinement style = dialog::dialog_panel_style(dialog_of_size(manager.app(), row.size), theme);
    expect_all_paddings(style, geometry::DefiniteLength(px(row.padding)));
    expect_all_corners(style, geometry::AbsoluteLength(px(row.radius)));
  }
}

TEST_F(PanelSkinTest, SolidPanelColourAndTheModesShadowLevelReplacingEarlierShadows) {
  // Both states are made once, outside the loop, so the theme is all that differs between the
  // light and the dark pass.
  const headless::drawer::DrawerContentState drawer = drawer_over(manager.app(), 800, 600);
  const headless::toaster::SharedToastState toast = headless::toaster::ToastState::new_();
  for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
    SCOPED_TRACE(mode == ThemeMode::Light ? "light" : "dark");
    Theme theme;
    theme.set_theme_mode_(mode);
    const auto& polychromy = theme.theme_polychromy();
    // White in light mode, but step 2 of the muted colour in dark mode. The expected value is
    // built apart from color_panel_solid() so that the two can be checked against each other.
    const Background panel(mode == ThemeMode::Light ? color::white() : polychromy.muted_color().scale.step(2));
    // Fatal on purpose: the background checks below all compare with this value, and would say
    // little if it did not match the theme's own panel colour.
    ASSERT_EQ(Background(polychromy.color_panel_solid()), panel);
    const auto shadows = polychromy.shadow();
    // If these two levels were equal, a dialog wearing the drawer's shadow would still pass the
    // checks below.
    EXPECT_NE(shadows.level(2), shadows.level(5));

    const StyleRefinement dialog_panel = dialog::dialog_panel_style(dialog_of_size(manager.app(), 1), theme);
    EXPECT_EQ(dialog_panel.background, panel);
    EXPECT_EQ(dialog_panel.box_shadow, shadows.level(2));
    const StyleRefinement drawer_panel = xdrawer::drawer_panel_style(drawer, theme);
    EXPECT_EQ(drawer_panel.background, panel);
    EXPECT_EQ(drawer_panel.box_shadow, shadows.level(5));
    const StyleRefinement toast_card = xtoaster::toast_style(toast, theme);
    EXPECT_EQ(toast_card.background, panel);
    EXPECT_EQ(toast_card.box_shadow, shadows.level(3));

    StyleRefinement shadowed;
    // Level 6 is none of the three expected levels. A hook that added its shadows to the ones
    // already there, or kept those, would give a list unequal to the level expected.
    shadowed.box_shadow = shadows.level(6);
    EXPECT_EQ(dialog::DialogSkin{}.refine_dialog_content_polychromy(shadowed, theme).box_shadow, shadows.level(2));
    EXPECT_EQ(xdrawer::DrawerSkin{}.refine_drawer_content_polychromy(shadowed, theme).box_shadow, shadows.level(5));
    EXPECT_EQ(xtoaster::ToastSkin{}.refine_toast_polychromy(shadowed, toast, theme).box_shadow, shadows.level(3));
  }
}

TEST_F(PanelSkinTest, DrawerPaddingBySizeAndTheViewportAcrossItsPlacementAxis) {
  const Theme theme;
  headless::drawer::DrawerContentState drawer = drawer_over(manager.app(), 800, 600);
  // A drawer on the right takes the viewport's height, 600, and one at the bottom its width, 800.
  // The two numbers differ so that a mixed-up axis shows.
  drawer.placement = headless::drawer::DrawerPlacement::Right;
  drawer.size = 0;
  expect_all_paddings(xdrawer::drawer_panel_style(drawer, theme), geometry::DefiniteLength(px(4)));
  drawer.size = 3;
  StyleRefinement style = xdrawer::drawer_panel_style(drawer, theme);
  expect_all_paddings(style, geometry::DefiniteLength(px(8)));
  EXPECT_EQ(style.size.height, geometry::Length(px(600)));
  drawer.placement = headless::drawer::DrawerPlacement::Bottom;
  // The style is a value worked out from the state at the call, so it has to be made again after
  // the placement changes.
  style = xdrawer::drawer_panel_style(drawer, theme);
  EXPECT_EQ(style.size.width, geometry::Length(px(800)));
}

// A plain TEST is enough here, because a toast state is made without an application.
TEST(RadixToastStyle, ACardTwentyRemWideWithRoundedCornersAndOnePixelBordersOfNoColour) {
  const Theme theme;
  const StyleRefinement style = xtoaster::toast_style(headless::toaster::ToastState::new_(), theme);
  // Width and paddings are in rems and follow the root font size, while corners and borders are in
  // pixels and do not. At a 16 px rem the card is 320 px wide.
  EXPECT_EQ(style.size.width, geometry::Length(geometry::Rems(20)));
  expect_all_corners(style, geometry::AbsoluteLength(px(8)));
  EXPECT_EQ(style.padding.top, geometry::DefiniteLength(geometry::Rems(0.5f)));
  EXPECT_EQ(style.padding.bottom, geometry::DefiniteLength(geometry::Rems(0.5f)));
  EXPECT_EQ(style.padding.left, geometry::DefiniteLength(geometry::Rems(1)));
  EXPECT_EQ(style.padding.right, geometry::DefiniteLength(geometry::Rems(1)));
  for (const auto& width : {style.border_widths.top, style.border_widths.right, style.border_widths.bottom,
                            style.border_widths.left}) {
    EXPECT_EQ(width, geometry::AbsoluteLength(px(1)));
  }
  EXPECT_FALSE(style.border_color) << "the colour is left as the style has it";
}

}  // namespace
}  // namespace radix_themes::components::panel_skin_test
