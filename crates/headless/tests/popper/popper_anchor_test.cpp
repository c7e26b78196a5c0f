/*
 * Checks where a popper's panel ends up, first by calling the corner, gap and width calculations
 * directly, then by opening poppers in a window. PopperAnchor carries the inputs: the configured
 * type and corners, plus the measured trigger bounds and press point, which set_ must not
 * overwrite. The table test builds a scenario per case, presses the trigger, and compares the
 * painted panel's origin with a worked-out position. Some cases also change the anchor from the
 * content, through content_writes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "headless/popper/popper_anchor.h"
#include "popper_test_support.h"

namespace headless::tests {
namespace {

using geometry::Corner;
using geometry::px;
using popper::PopperAnchor;
using popper::PopperRoot;
using zuda::testing::box_at;

// The panel's touching corner keeps its side and swaps top for bottom: a panel below the trigger's
// bottom left corner hangs from its own top left.
TEST(PopperAnchorArithmetic, ContentCornerMirrorsVerticallyAndTheGapScalesWithTheRemSize) {
  struct Case {
    Corner trigger;
    Corner content;
    float gap_y;  // at the root rem size of 16 px
  };
  for (const Case& c : {Case{Corner::TopLeft, Corner::BottomLeft, 5}, Case{Corner::TopRight, Corner::BottomRight, 5},
                        Case{Corner::BottomLeft, Corner::TopLeft, -5}, Case{Corner::BottomRight, Corner::TopRight, -5}}) {
    EXPECT_EQ(popper::compute_popper_content_corner(c.trigger), c.content);
    // The gap is positive for top corners and negative for bottom ones, and doubling the first
    // size from 16 to 32 px turns 5 into 10. The sign runs against the movement, as a BottomLeft
    // panel with a gap of -5 lands 5 px lower.
    const geometry::Point<geometry::Pixels> gap = popper::compute_popper_content_offset(c.trigger, px(16), px(16));
    EXPECT_EQ(gap.x, px(0));
    EXPECT_FLOAT_EQ(gap.y.value, c.gap_y);
    EXPECT_FLOAT_EQ(popper::compute_popper_content_offset(c.trigger, px(32), px(16)).y.value, 2 * c.gap_y)
        << "twice the root rem size doubles the gap";
  }
}

TEST(PopperAnchorArithmetic, CentreWidthIsTheWishedWidthAtMostTheViewportLessTheMargins) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    geometry::DefiniteLength wished;
    std::optional<geometry::Pixels> margin;
    float viewport;
    float width;
  };
  // The margin comes off both sides: 800 - 2 × 16 = 768 limits the relative width of 800, and 300
  // - 32 = 268 limits 400. A wish of 10 rem at 16 px is 160, which fits and is kept.
  for (const Case& c : {Case{geometry::relative(1.0f), px(16), 800, 768}, Case{px(400), std::nullopt, 1000, 400},
                        Case{px(400), px(16), 300, 268}, Case{geometry::Rems(10), std::nullopt, 1000, 160},
                        Case{px(0), std::nullopt, 800, 0}, Case{px(nan), std::nullopt, 800, nan}}) {
    const geometry::Pixels width = popper::compute_center_width(c.wished, c.margin, px(c.viewport), px(16));
    // NaN equals nothing, itself included, so EXPECT_FLOAT_EQ could not check this case.
    if (std::isnan(c.width)) {
      EXPECT_TRUE(std::isnan(width.value)) << "an unordered comparison keeps the wished width";
    } else {
      EXPECT_FLOAT_EQ(width.value, c.width);
    }
  }
}

TEST(PopperAnchorArithmetic, SetTakesTheTypeAndThePositionCornerAndKeepsWhatWasMeasured) {
  PopperAnchor live;
  live.set_trigger_bounds_({{px(1), px(2)}, {px(3), px(4)}}).set_position_point_(px(5), px(6));
  live.drawer_placement = drawer::DrawerPlacement::Left;
  PopperAnchor configured = popper::popper_anchor_trigger();
  // The two corners differ, so the checks can show that both corners of live end up with
  // position_corner; TopRight is not taken over.
  configured.trigger_corner = Corner::TopRight;
  configured.position_corner = Corner::BottomLeft;
  live.set_(configured);
  EXPECT_EQ(live.type(), popper::PopperAnchorType::Trigger);
  EXPECT_EQ(live.trigger_corner, Corner::BottomLeft);
  EXPECT_EQ(live.position_corner, Corner::BottomLeft);
  EXPECT_EQ(live.trigger_bounds, (geometry::Bounds<geometry::Pixels>{{px(1), px(2)}, {px(3), px(4)}}));
  EXPECT_EQ(live.position_point, (geometry::Point<geometry::Pixels>{px(5), px(6)}));
  EXPECT_EQ(live.drawer_placement, drawer::DrawerPlacement::Left);
  EXPECT_EQ(fmt::format("{:?}", popper::popper_anchor_center().type()), "Center");
}

// Where an opened 120 × 60 panel lands in the 800 × 600 window.
struct Placement {
  std::string name;
  PopperAnchor anchor;
  geometry::Bounds<geometry::Pixels> trigger;
  zuda::mouse::MouseButton button;
  geometry::Point<geometry::Pixels> press;
  geometry::Point<geometry::Pixels> panel_origin;
  std::function<void(PopperAnchor&)> content_writes = {};
};

PopperAnchor with_corner(PopperAnchor anchor, Corner corner) {
  anchor.trigger_corner = corner;
  anchor.position_corner = corner;
  return anchor;
}
std::function<void(PopperAnchor&)> drawer_at(drawer::DrawerPlacement placement) {
  return [placement](PopperAnchor& anchor) { anchor.drawer_placement = placement; };
}

TEST(PopperAnchorPlacement, EachTypePlacesThePanel) {
  // This trigger spans (100, 40) to (180, 64). Below it, y = 64 + 5 = 69; with right edges
  // aligned, x = 180 - 120 = 60. Above it, y would be 40 - 5 - 60 = -25, so the panel is moved to
  // 8.
  const geometry::Bounds<geometry::Pixels> usual{{px(100), px(40)}, {px(80), px(24)}};
  // Other origins follow from the window: near the right edge x = 800 - 8 - 120 = 672, centred the
  // origin is ((800 - 120) / 2, (600 - 60) / 2) = (340, 270), and the right and bottom drawers
  // rest at 800 - 120 = 680 and 600 - 60 = 540.
  const std::vector<Placement> cases = {
      {"below the trigger, a 5 px gap", with_corner(popper::popper_anchor_trigger(), Corner::BottomLeft), usual,
       zuda::mouse::MouseButton::Left, {px(110), px(50)}, {px(100), px(69)}},
      {"right edges aligned below", with_corner(popper::popper_anchor_trigger(), Corner::BottomRight), usual,
       zuda::mouse::MouseButton::Left, {px(110), px(50)}, {px(60), px(69)}},
      {"above a trigger near the top: snapped 8 px below the top",
       with_corner(popper::popper_anchor_trigger(), Corner::TopLeft), usual, zuda::mouse::MouseButton::Left,
       {px(110), px(50)}, {px(100), px(8)}},
      {"a right click on a trigger anchor ignores the point",
       with_corner(popper::popper_anchor_trigger(), Corner::BottomLeft), usual, zuda::mouse::MouseButton::Right,
       {px(170), px(60)}, {px(100), px(69)}},
      {"at a right click, 5 px below it", popper::popper_anchor_position(), usual, zuda::mouse::MouseButton::Right,
       {px(130), px(50)}, {px(130), px(55)}},
      {"at a right click near the right edge: 8 px inside", popper::popper_anchor_position(),
       {{px(700), px(40)}, {px(100), px(24)}}, zuda::mouse::MouseButton::Right, {px(790), px(50)}, {px(672), px(55)}},
      {"centred", popper::popper_anchor_center(), usual, zuda::mouse::MouseButton::Left, {px(110), px(50)},
       {px(340), px(270)}, [](PopperAnchor& anchor) { anchor.center_width = px(120); }},
      {"a centred box narrower than wished", popper::popper_anchor_center(), usual, zuda::mouse::MouseButton::Left,
       {px(110), px(50)}, {px(16), px(270)},
       [](PopperAnchor& anchor) {
         // The centred box may be 800 - 2 × 16 = 768 px wide and starts at x = 16. The 120 px
         // panel sits at its left, so 16 is expected rather than 340.
         anchor.center_width = geometry::relative(1.0f);
         anchor.center_px = px(16);
       }},
      {"a drawer on the right edge", popper::popper_anchor_drawer(), usual, zuda::mouse::MouseButton::Left,
       {px(110), px(50)}, {px(680), px(0)}, drawer_at(drawer::DrawerPlacement::Right)},
      {"a drawer on the bottom edge", popper::popper_anchor_drawer(), usual, zuda::mouse::MouseButton::Left,
       {px(110), px(50)}, {px(0), px(540)}, drawer_at(drawer::DrawerPlacement::Bottom)},
      {"a drawer on the left edge", popper::popper_anchor_drawer(), usual, zuda::mouse::MouseButton::Left,
       {px(110), px(50)}, {px(0), px(0)}, drawer_at(drawer::DrawerPlacement::Left)},
      {"not placed: in the flow after the backdrop, which takes no room", PopperAnchor{}, usual,
       zuda::mouse::MouseButton::Left, {px(110), px(50)}, {px(0), px(0)}},
  };
  for (const Placement& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh scenario per case keeps one popper from affecting the next. The lambda may hold c by
    // reference, since the scenario ends with the loop pass.
    testing::PopperScenario scenario([&](zuda::window::Window&, zuda::app::App&) {
      return box_at(0, 0, 800, 600).child(
          PopperRoot<TestContent>("root")
              .set_popper_anchor(c.anchor)
              .set_popper_trigger(box_at(c.trigger.origin.x.value, c.trigger.origin.y.value,
                                         c.trigger.size.width.value, c.trigger.size.height.value))
              .on_popper_content([&](zuda::window::Window&, zuda::app::App& app) {
                return std::optional(test_content(app, 0.6f, c.content_writes));
              }));
    });
    scenario.open(c.press.x.value, c.press.y.value, c.button);
    scenario.pointer().redraw();
    const std::vector<DrawnQuad> panels = quads_of(scenario, shade(0.6f));
    // Ends the whole test when the panel is missing or drawn twice, so panels[0] is not read from
    // an empty list; later cases are then not run.
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].bounds.origin, c.panel_origin);
  }
}

}  // namespace
}  // namespace headless::tests
