/*
 * Tests how a select item turns its state into a rendered row, and how the select's geometry
 * helpers and its conversions to menu types work out their values. The rendering tests write
 * focus, selection and disabled state straight into the item through state_mut(), so no
 * surrounding list is needed, and read style and listener count back from the returned row. The
 * click test instead places an item in a window and sends a pointer click through it. The geometry
 * and conversion tests call plain functions and need no scenario.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "../popper/popper_test_support.h"
#include "headless/menu/menu_item.h"
#include "headless/select/select_item.h"
#include "zuda/element/empty.h"
#include "zuda/testing/pointer_scenario.h"

namespace headless::tests::select_item_tests {
namespace {

using geometry::AbsoluteLength;
using geometry::px;
using select::SelectItem;
using zuda::app::App;
using zuda::style::StyleRefinement;
using zuda::window::Window;

// Sets nothing but the background, so the hue found on a row tells which of the item's styles
// ended up on top.
StyleRefinement painted(float hue) {
  StyleRefinement style;
  style.background = zuda::style::Background(shade(hue));
  return style;
}

// What an item's row carries once rendered.
struct Rendered {
  std::optional<zuda::style::Background> background;
  std::optional<float> opacity;
  std::size_t click_listeners;
};

// render() needs a live window and app, so it runs inside a scenario whose own content, a 10 px
// box, plays no part. The row is gone when the lambda returns, so the values of interest are
// copied out.
Rendered render(SelectItem item) {
  zuda::testing::PointerScenario scenario([](Window&, App&) { return zuda::testing::box_at(0, 0, 10, 10); });
  return scenario.update([&](Window& window, App& app) {
    zuda::components::Div row = item.render(window, app);
    return Rendered{row.style().background, row.style().opacity, row.interactivity().click_listeners.size()};
  });
}

// Hue 0.1 marks the base style, 0.2 focused, 0.3 selected and 0.4 disabled; the hue column
// therefore names the style that must win.
TEST(SelectItemRender, DisabledThenFocusedThenSelected) {
  struct Case {
    const char* name;
    bool disabled;
    // An index counts when it equals the item's own, which stays at its default here: 0 matches,
    // while 1 and 2 belong to other items.
    std::optional<std::size_t> focused_ix;
    std::optional<std::size_t> selected_ix;
    float hue;
    bool clickable;
  };
  const Case cases[] = {
      {"plain", false, std::nullopt, std::nullopt, 0.1f, true},
      {"focused", false, 0, std::nullopt, 0.2f, true},
      {"selected", false, std::nullopt, 0, 0.3f, true},
      {"focused and selected: the choice wins", false, 0, 0, 0.3f, true},
      {"focused elsewhere", false, 1, 2, 0.1f, true},
      {"disabled", true, std::nullopt, std::nullopt, 0.4f, false},
      {"disabled, focused and selected", true, 0, 0, 0.4f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectItem item = SelectItem()
                          .set_style(StyleRefinement(painted(0.1f)))
                          .set_focused_style([] {
                            StyleRefinement focused = painted(0.2f);
                            focused.opacity = 0.5f;  // shows under the choice's colour
                            return focused;
                          }())
                          .set_disabled_style(painted(0.4f));
    item.state_mut().selected_style = painted(0.3f);
    item.state_mut().disabled = c.disabled;
    item.state_mut().focused_ix = c.focused_ix;
    item.state_mut().selected_ix = c.selected_ix;
    const Rendered row = render(std::move(item));
    EXPECT_EQ(row.background, zuda::style::Background(shade(c.hue)));
    // Only the focused style sets an opacity, so its presence shows that this style was applied
    // even where the selected hue covers its background. An empty focused_ix compares unequal to
    // 0, so unfocused cases expect none.
    EXPECT_EQ(row.opacity.has_value(), !c.disabled && c.focused_ix == 0u) << "the focused style under the choice's";
    EXPECT_EQ(row.click_listeners, c.clickable ? 1u : 0u) << "one listener, even without callbacks";
  }
}

// Unset indices must not match the item's own index. No base style is given, so a background of
// either hue would reveal a style applied by mistake.
TEST(SelectItemRender, OutsideAListAnItemIsNeitherFocusedNorSelected) {
  SelectItem item = SelectItem().set_focused_style(painted(0.2f));
  item.state_mut().selected_style = painted(0.3f);
  EXPECT_FALSE(item.state().is_focused());
  EXPECT_FALSE(item.state().is_selected());
  EXPECT_EQ(render(std::move(item)).background, std::nullopt);
}

TEST(SelectItemRender, AClickRunsThePerformCallbackThenTheClickCallbackAndNothingWhenDisabled) {
  for (const bool disabled : {false, true}) {
    // Declared before the scenario because the callbacks append to it by reference, and inside the
    // loop so that each pass starts empty.
    std::vector<std::string> log;
    zuda::testing::PointerScenario scenario([&](Window&, App&) {
      SelectItem item = SelectItem()
                            .set_style(painted(0.1f))
                            .on_perform([&](Window&, App&) { log.push_back("perform"); })
                            .on_click([&](Window&, App&) { log.push_back("click"); })
                            .set_element_id(4);
      // Gives the item a 100 by 20 px area at the corner of the enclosing box, so the click at
      // (10, 10) lands on it.
      item.state_mut().style.size.width = geometry::Length(px(100));
      item.state_mut().style.size.height = geometry::Length(px(20));
      item.state_mut().disabled = disabled;
      return zuda::testing::box_at(0, 0, 200, 200).child(std::move(item));
    });
    scenario.click(10, 10);
    const std::vector<std::string> expected = disabled ? std::vector<std::string>{} : std::vector<std::string>{"perform", "click"};
    EXPECT_EQ(log, expected);
  }
}

TEST(SelectItemGeometry, TheCheckSlotKeepsItsSizeAndSize2PadsMoreThanItsSlot) {
  std::vector<AbsoluteLength> s;
  // Entry i of the scale is 4 * i px, so the 12, 16 and 20 px expected below are entries 3, 4 and
  // 5.
  for (int i = 0; i < 9; ++i) s.emplace_back(px(4.0f * static_cast<float>(i)));
  const std::array<AbsoluteLength, 3> heights{px(24), px(32), px(40)};
  struct Case {
    std::uint8_t size;
    float padding_right;
    float slot;
    float height;
  };
  for (const Case& c : {Case{0, 12, 12, 24}, Case{1, 16, 16, 32}, Case{2, 20, 16, 40}}) {
    SCOPED_TRACE(static_cast<int>(c.size));
    const StyleRefinement style = select::refine_select_item_geometry({}, select::SelectSize{c.size}, heights, s, px(6));
    EXPECT_EQ(style.padding.left, geometry::DefiniteLength(px(0)));
    EXPECT_EQ(style.padding.right, geometry::DefiniteLength(px(c.padding_right)));
    EXPECT_EQ(style.size.height, geometry::Length(px(c.height)));
    EXPECT_EQ(style.corner_radii.top_left, AbsoluteLength(px(6)));
    EXPECT_EQ(style.flex_direction, zuda::style::FlexDirection::Row);

    // The slot must measure the same with and without the icon, so that choosing an item does not
    // shift the row's content.
    for (const bool selected : {false, true}) {
      zuda::components::Div slot = select::render_selected_icon(
          zuda::element::into_any_element(zuda::element::Empty()), select::SelectSize{c.size}, selected, s);
      EXPECT_EQ(slot.style().size.width, geometry::Length(px(c.slot)));
      EXPECT_EQ(slot.style().size.height, geometry::Length(px(c.slot)));
    }
  }
}

// A default-constructed variant gives 0 but an explicit 0 gives 1, just as 7 does, so
// SelectVariant has to tell "not set" apart from a stored 0.
TEST(SelectToMenu, SizesKeepTheirNumberAndTheDefaultVariantIsTheMenus) {
  for (std::uint8_t size : {0, 1, 2}) EXPECT_EQ(menu::MenuSize::from(select::SelectSize{size}).value, size);
  EXPECT_EQ(menu::MenuVariant::from(select::SelectVariant{}).value, 0);
  EXPECT_EQ(menu::MenuVariant::from(select::SelectVariant{0}).value, 1);
  EXPECT_EQ(menu::MenuVariant::from(select::SelectVariant{7}).value, 1);
}

}  // namespace
}  // namespace headless::tests::select_item_tests
