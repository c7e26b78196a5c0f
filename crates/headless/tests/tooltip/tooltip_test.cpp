/*
 * Checks the tooltip's chrome, the box drawn around a tooltip's children, once as a bare style and
 * then as painted in a window. The fixture places whatever tooltip a test has assigned in a narrow
 * column, and chrome() redraws and finds the box by its colour. Because the builder of the chrome
 * is an app-wide global, a test can replace it and look for the new colour.
 */
#include <gtest/gtest.h>

#include <string>

#include "../popper/popper_test_support.h"
#include "headless/tooltip/tooltip.h"
#include "zuda/element/any_view.h"

namespace headless::tests {
namespace {

using geometry::px;
using zuda::app::App;
using zuda::testing::box_at;
using zuda::window::Window;

TEST(TooltipChrome, WhiteShadowedPaddedAndOnOneLine) {
  testing::PopperScenario scenario([](Window&, App&) { return box_at(0, 0, 10, 10); });
  // Only the style is inspected, so nothing has to be laid out or painted and the lengths stay in
  // rems.
  const zuda::style::StyleRefinement style = scenario.update([](Window& window, App& app) {
    return tooltip::render_tooltip_element(window, app).style();
  });
  EXPECT_EQ(style.background, zuda::style::Background(color::white()));
  ASSERT_TRUE(style.box_shadow.has_value());
  EXPECT_EQ(style.box_shadow->size(), 2u);
  EXPECT_EQ(style.justify_content, xlayout::AlignContent::SpaceBetween);
  EXPECT_EQ(style.padding.top, geometry::DefiniteLength(geometry::Rems(0.125f)));
  EXPECT_EQ(style.padding.left, geometry::DefiniteLength(geometry::Rems(0.5f)));
  EXPECT_EQ(style.margin.right, geometry::Length(geometry::Rems(0.75f)));
  ASSERT_TRUE(style.text.has_value());
  EXPECT_EQ(style.text->white_space, zuda::style::WhiteSpace::Nowrap);
  EXPECT_EQ(style.text->font_size, geometry::AbsoluteLength(geometry::Rems(0.875f)));
}

// Draws `tooltip` in a 60 px wide column at (100, 100) and returns the
// chrome's quad (the white one).
struct TooltipFixture : ::testing::Test {
  std::optional<zuda::entity::Entity<tooltip::Tooltip>> tooltip;
  testing::PopperScenario scenario{[this](Window&, App&) {
    zuda::components::Div column = box_at(100, 100, 60, 200);
    if (tooltip) column.child_(zuda::element::AnyView(*tooltip));
    return box_at(0, 0, 800, 600).child(std::move(column));
  }};

  std::vector<DrawnQuad> chrome(const color::Hsla& colour = color::white()) {
    // Assigning `tooltip` does not itself cause a draw, so the window is redrawn before its quads
    // are read.
    scenario.pointer().redraw();
    return quads_of(scenario, colour);
  }
};

TEST_F(TooltipFixture, WithoutChildrenTheBareChromeShows) {
  tooltip = scenario.update([](Window&, App& app) { return tooltip::tooltip_entity(app); });
  const std::vector<DrawnQuad> drawn = chrome();
  ASSERT_EQ(drawn.size(), 1u);
  // The 0.75 rem margin is 12 px, so the chrome starts at 100 + 12 in the column.
  EXPECT_EQ(drawn[0].bounds.origin, (geometry::Point<geometry::Pixels>{px(112), px(112)})) << "inside its margin";
}

TEST_F(TooltipFixture, ALongTextStaysOnOneLine) {
  tooltip = scenario.update([&](Window&, App& app) { return tooltip::text_tooltip_entity("x", app); });
  // A one-character tooltip gives the height to compare with; the column leaves 60 - 2 * 12 = 36
  // px, far less than 40 characters need.
  const geometry::Pixels one_line = chrome().at(0).bounds.size.height;
  tooltip = scenario.update(
      [&](Window&, App& app) { return tooltip::text_tooltip_entity(xstd::SharedString(std::string(40, 'x')), app); });
  EXPECT_EQ(chrome().at(0).bounds.size.height, one_line) << "40 characters in a 36 px wide chrome, not wrapped";
}

TEST_F(TooltipFixture, AReplacedChromeBuilderChangesEveryTooltip) {
  tooltip = scenario.update([](Window&, App& app) { return tooltip::text_tooltip_entity("hint", app); });
  ASSERT_EQ(chrome().size(), 1u);
  // The tooltip already exists when the builder is swapped, so this also shows that it is asked at
  // draw time rather than kept from creation.
  scenario.update([](Window&, App& app) {
    app.global_mut<tooltip::TooltipElements>().on_tooltip_element_(
        [](Window&, App&) { return zuda::components::div().bg(shade(0.8f)).p_2(); });
  });
  EXPECT_TRUE(chrome().empty());
  EXPECT_EQ(chrome(shade(0.8f)).size(), 1u);
}

}  // namespace
}  // namespace headless::tests
