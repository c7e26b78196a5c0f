/*
 * Checks how a button's state turns into a rendered box: which style slots are installed when it
 * is enabled, selected or disabled, which mouse listeners still fire, and what geometry and
 * typography its size gives. Most tests build a button from a state, render it inside a real
 * window through the bench, and read the styles off the resulting box. The click test instead
 * draws the button in its own scenario and sends pointer input, and the sizing tests call the
 * refine functions directly.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "headless/button/button.h"
#include "headless/button/button_state.h"
#include "headless/button/button_style.h"
#include "xsystem/xtheme/design_scales.h"
#include "zuda/components/svg.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace headless::button {
namespace {

using geometry::DefiniteLength;
using geometry::Length;
using geometry::px;
using zuda::app::App;
using zuda::components::Div;
using zuda::style::StyleRefinement;
using zuda::window::Window;

StyleRefinement with_opacity(float opacity) {
  StyleRefinement style;
  style.opacity = opacity;
  return style;
}

// The box a state renders to, and a window to render it in.
class ButtonBench {
 public:
  // Runs f while the scenario's window and app are available and hands back its result, so a
  // rendered box can leave the callback and be inspected afterwards.
  template <typename F>
  auto in_window(F&& f) {
    return scenario.update([&](Window& window, App& app) { return f(window, app); });
  }
  Div render(Button button) {
    return in_window([&](Window& window, App& app) { return button.render(window, app); });
  }

  zuda::testing::PointerScenario scenario{[](Window&, App&) { return zuda::testing::box_at(0, 0, 10, 10); }};
};

// A state whose every slot is set, each to its own opacity.
ButtonState every_slot(bool disabled, bool selected) {
  ButtonState state;
  state.disabled = disabled;
  state.selected = selected;
  state.interactivity.focusable = true;
  // The setters chain on a temporary button, so its state is moved out within the same full
  // expression, before that temporary is destroyed. The distinct opacities from 0.1 to 0.7
  // identify which slot a rendered style came from.
  return std::move(button_from_state(std::move(state))
      .set_style(with_opacity(0.1f))
      .set_hovered_style(with_opacity(0.2f))
      .set_active_style(with_opacity(0.3f))
      .set_focused_style(with_opacity(0.4f))
      .set_selected_style(with_opacity(0.5f))
      .set_disabled_style(with_opacity(0.6f))
      .set_disabled_focused_style(with_opacity(0.7f))
      .state_mut());
}

// Gives nullopt both when no style is installed and when the installed style sets no opacity, so
// the table below can treat the two alike.
std::optional<float> opacity(const zuda::components::StyleBox& style) {
  return style ? style->opacity : std::nullopt;
}

TEST(Button, EachConditionInstallsItsSlots) {
  ButtonBench bench;
  const struct {
    const char* name;
    bool disabled;
    bool selected;
    std::optional<float> base, hover, active, focus;
  } cases[] = {
      {"enabled", false, false, 0.1f, 0.2f, 0.3f, 0.4f},
      {"selected: its style at rest and hovered, no pressed look", false, true, 0.5f, 0.5f, std::nullopt, 0.4f},
      {"disabled: no hover or pressed look, its own focus look", true, false, 0.6f, std::nullopt, std::nullopt, 0.7f},
  };
  for (const auto& c : cases) {
    // The opacity tells which slot won. For the selected row, base and hover must both read 0.5,
    // the selected slot, rather than 0.1 and 0.2, while focus keeps the ordinary 0.4.
    Div box = bench.render(button_from_state(every_slot(c.disabled, c.selected)));
    const zuda::components::Interactivity& interactivity = box.interactivity();
    EXPECT_EQ(interactivity.base_style->opacity, c.base) << c.name;
    EXPECT_EQ(opacity(interactivity.hover_style), c.hover) << c.name;
    EXPECT_EQ(opacity(interactivity.active_style), c.active) << c.name;
    EXPECT_EQ(opacity(interactivity.focus_style), c.focus) << c.name;
  }
}

TEST(Button, ADisabledButtonGetsNoClickButKeepsItsRawMouseListeners) {
  int clicks = 0;
  int presses = 0;
  bool disabled = true;
  // The builder captures the flag and counters by reference and makes a fresh button when it runs,
  // so flipping the flag takes effect at the next redraw. The counters must outlive the scenario,
  // which is why they are declared first.
  zuda::testing::PointerScenario scenario([&](Window&, App&) {
    ButtonState state;
    state.disabled = disabled;
    state.interactivity.element_id = zuda::element::ElementId("ok");
    state.interactivity.on_click([&](const zuda::mouse::ClickEvent&, Window&, App&) { ++clicks; });
    state.interactivity.on_mouse_down(zuda::mouse::MouseButton::Left,
                                      [&](const zuda::mouse::MouseDownEvent&, Window&, App&) { ++presses; });
    Button button = button_from_state(std::move(state));
    StyleRefinement size;
    // A 50 by 20 box at the origin contains the click point (10, 10).
    size.size.width = Length(px(50));
    size.size.height = Length(px(20));
    return zuda::testing::box_at(0, 0, 200, 100).child(std::move(button).set_style(size));
  });
  scenario.click(10, 10);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(presses, 1);

  disabled = false;
  // Without this redraw the click would meet the listeners of the frame built while the button was
  // disabled.
  scenario.redraw();
  scenario.click(10, 10);
  EXPECT_EQ(clicks, 1);
}

TEST(Button, TheStyleCallbacksRunOnTheirSlots) {
  ButtonBench bench;
  int hovered_runs = 0;
  // With no hovered slot set, the callback has nothing to edit and is not run, yet the box still
  // carries an empty hover style.
  Div without_hover = bench.render(button_from_state({}).on_hovered_style([&](StyleRefinement&) { ++hovered_runs; }));
  EXPECT_EQ(hovered_runs, 0);
  EXPECT_EQ(*without_hover.interactivity().hover_style, StyleRefinement{});

  // A later on_style replaces the earlier one instead of adding to it, so flex_grow is set and
  // opacity is not. The hovered callback does run here, because set_hovered_style first filled the
  // slot, even though with an empty style.
  Div twice = bench.render(button_from_state({})
                               .on_style([](StyleRefinement& style) { style.opacity = 0.1f; })
                               .on_style([](StyleRefinement& style) { style.flex_grow = 1.0f; })
                               .set_hovered_style({})
                               .on_hovered_style([](StyleRefinement& style) { style.opacity = 0.9f; }));
  EXPECT_EQ(twice.style().opacity, std::nullopt);  // the first callback is gone
  EXPECT_EQ(twice.style().flex_grow, 1.0f);
  EXPECT_EQ(twice.interactivity().hover_style->opacity, 0.9f);
}

TEST(ButtonDeathTest, RenderingAConsumedButtonStops) {
  EXPECT_DEATH(
      {
        ButtonBench bench;
        bench.in_window([](Window& window, App& app) {
          // The first render takes the contents out of the button, so the second finds nothing to
          // take and the process must die with the matched message. The bench is built inside the
          // death statement, so its window belongs to the process that dies.
          Button button = button_from_state({});
          (void)button.render(window, app);
          (void)button.render(window, app);
          return 0;
        });
      },
      "take, backtrace=");
}

//-----------------------------------------------------------------------------
// Sizing
//-----------------------------------------------------------------------------

TEST(ButtonGeometry, AnIconAloneIsASquareAndALabelGetsHeightPaddingAndGap) {
  ButtonBench bench;
  const ButtonScale space = xsystem::xtheme::space_scale(1.0f);
  const struct {
    std::uint8_t size;
    float edge, padding, gap;
  } sizes[] = {{0, 16, 4, 4}, {1, 24, 8, 8}, {2, 32, 12, 8}, {3, 40, 16, 12}};
  for (const auto& s : sizes) {
    // The lambda returns void, as the ASSERT macros require. A failing ASSERT leaves just this
    // lambda, so the loop goes on to the next size.
    bench.in_window([&](Window&, App&) {
      ButtonState icon_alone =
          std::move(button_from_state({}).child(zuda::components::Icon(zuda::components::svg())).state_mut());
      icon_alone.size = s.size;
      ASSERT_TRUE(is_button_child_icon(icon_alone));
      // Size 2 shows the split: an icon alone gets a minimum and maximum of 32 px with no height
      // or padding of its own, while the labelled button gets height 32, padding 12 and gap 8, and
      // its width is left to the content.
      const StyleRefinement square = refine_button_geometry({}, space, icon_alone, px(6));
      EXPECT_EQ(square.min_size.width, Length(px(s.edge)));
      EXPECT_EQ(square.max_size.height, Length(px(s.edge)));
      EXPECT_EQ(square.size.height, std::nullopt);
      EXPECT_EQ(square.padding.left, std::nullopt);
      EXPECT_EQ(square.corner_radii.top_left, geometry::AbsoluteLength(px(6)));

      ButtonState labelled = std::move(
          button_from_state({}).child(zuda::components::Icon(zuda::components::svg())).child("Save").state_mut());
      labelled.size = s.size;
      ASSERT_FALSE(is_button_child_icon(labelled));
      const StyleRefinement row = refine_button_geometry({}, space, labelled, px(6));
      EXPECT_EQ(row.size.height, Length(px(s.edge)));
      EXPECT_EQ(row.padding.right, DefiniteLength(px(s.padding)));
      EXPECT_EQ(row.gap.width, DefiniteLength(px(s.gap)));
      EXPECT_EQ(row.min_size.width, std::nullopt);
      EXPECT_EQ(row.flex_direction, zuda::style::FlexDirection::Row);
    });
  }
}

TEST(ButtonTypography, SizeThreeTakesTheFifthFontSize) {
  const ButtonScale font_sizes = xsystem::xtheme::font_size_scale(1.0f);
  const std::array<float, 4> expected = {12, 14, 16, 20};
  for (std::uint8_t size = 0; size < 4; ++size) {
    const StyleRefinement style = refine_button_typography({}, size, font_sizes);
    ASSERT_TRUE(style.text);
    // The cast makes a failure print the size as a number, since a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(style.text->font_size, geometry::AbsoluteLength(px(expected[size]))) << int(size);
    EXPECT_EQ(style.text->white_space, zuda::style::WhiteSpace::Nowrap);
  }
}

}  // namespace
}  // namespace headless::button
