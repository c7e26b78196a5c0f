/*
 * Checks a drawer from its pure calculations up to its behaviour in an 800 × 600 window. The first
 * two tests call the frame and geometry functions directly; the fixture then opens a drawer by
 * pressing its trigger, lets time pass with play, and reads back the painted panel, found by its
 * hue. A test sets placement and size before opening, because the content builder copies them into
 * the drawer state when it runs. The last test nests a menu in a drawer to check that one press
 * closes one layer.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../popper/popper_test_support.h"
#include "geometry/absolute_length.h"
#include "zuda/app/app_manager.h"
#include "headless/drawer/drawer_content.h"
#include "headless/popper/popper_root.h"
#include "zuda/components/window_root.h"

namespace headless::tests {
namespace {

using drawer::DrawerContent;
using drawer::DrawerPlacement;
using geometry::px;
using zuda::app::App;
using zuda::testing::box_at;
using zuda::window::Window;
using zuda::mouse::MouseButton;
using popper::PopperRoot;

// Opacity equals p on the way in and 1 - p on the way out, and the edge offset is -2 × (1 -
// opacity) rem. At p = 0.5 both directions meet at opacity 0.5 and -1 rem, so a dismissed drawer
// retraces its entry.
TEST(DrawerPanelFrames, SlideTwoRemInFromTheEdgeAndBackOut) {
  struct Case {
    bool dismissed;
    float p;
    float opacity;
    float edge_rems;
  };
  for (const Case& c : {Case{false, 0, 0, -2}, Case{false, 0.5f, 0.5f, -1}, Case{false, 1, 1, 0},
                        Case{true, 0, 1, 0}, Case{true, 0.5f, 0.5f, -1}, Case{true, 1, 0, -2}}) {
    const drawer::DrawerPanelFrame frame = drawer::drawer_panel_frame(c.dismissed, c.p);
    EXPECT_FLOAT_EQ(frame.opacity, c.opacity);
    EXPECT_FLOAT_EQ(frame.edge_rems, c.edge_rems);
  }
}

TEST(DrawerGeometry, TheExtentBySizeAlongThePlacementAxisAndTheViewportAcross) {
  zuda::app::AppManager manager;
  // Rem extents indexed by size. They apply to the height for top and bottom drawers and to the
  // width for left and right ones; the other side takes the viewport's full 800 or 600 px.
  const float extents[] = {20, 23.75f, 27.5f, 38.75f, 48.75f};
  for (std::uint8_t size = 0; size < 5; ++size) {
    for (const DrawerPlacement placement :
         {DrawerPlacement::Top, DrawerPlacement::Bottom, DrawerPlacement::Left, DrawerPlacement::Right}) {
      drawer::DrawerContentState state = drawer::DrawerContentState::new_(manager.app());
      state.size = size;
      state.placement = placement;
      state.viewport_size = {px(800), px(600)};
      const zuda::style::StyleRefinement style =
          drawer::refine_drawer_content_geometry({}, state, geometry::AbsoluteLength(px(4)), geometry::AbsoluteLength(px(8)));
      EXPECT_EQ(style.padding.top, geometry::DefiniteLength(px(size == 0 ? 4 : 8)));
      const bool across = placement == DrawerPlacement::Top || placement == DrawerPlacement::Bottom;
      const auto& along = across ? style.size.height : style.size.width;
      const auto& other = across ? style.size.width : style.size.height;
      const auto& at_most = across ? style.max_size.height : style.max_size.width;
      EXPECT_EQ(along, geometry::Length(geometry::Rems(extents[size])));
      EXPECT_EQ(at_most, geometry::Length(geometry::relative(0.8f)));
      EXPECT_EQ(other, geometry::Length(px(across ? 800 : 600)));
    }
  }
}

// A drawer root over a trigger at (10, 10); the panel (hue 0.3) takes the
// library's geometry for `placement` and `size` in the 800 × 600 window
// (50 rem across at 16 px).
struct DrawerFixture : ::testing::Test {
  // Empty keeps the value the new drawer state came with: the default test expects the right edge
  // and 23.75 rem, which matches extents[1].
  std::optional<DrawerPlacement> placement;
  std::optional<std::uint8_t> size;

  // Declared after placement and size, since members are built in declaration order and this
  // callback reads both through this.
  testing::PopperScenario scenario{[this](Window&, App&) {
    return box_at(0, 0, 800, 600).child(
        popper::PopperRoot<DrawerContent>("drawer")
            .set_popper_anchor(popper::popper_anchor_drawer())
            .set_popper_trigger(box_at(10, 10, 50, 20))
            .on_popper_content([this](Window& window, App& app) {
              zuda::entity::Entity<DrawerContent> drawer = drawer::drawer_content_entity(app);
              drawer.update(app, [&](DrawerContent& content, zuda::entity::Context<DrawerContent>&) {
                auto state = content.state_ref_mut();
                if (placement) state->placement = *placement;
                if (size) state->size = *size;
                // Placement, size and viewport must be in the state before the geometry is
                // computed from it. The background follows, as the assignment to style replaces
                // whatever was there.
                state->viewport_size = window.viewport_size();
                state->style = drawer::refine_drawer_content_geometry({}, *state, geometry::AbsoluteLength(px(4)),
                                                                      geometry::AbsoluteLength(px(8)));
                state->style.background = zuda::style::Background(shade(0.3f));
              });
              return std::optional(drawer);
            }));
  }};

  DrawnQuad panel() { return quads_of(scenario, shade(0.3f)).at(0); }
};

// The default 23.75 rem is 380 px at 16 px per rem, so the panel rests at x = 420. It starts at
// 452, fully transparent but already drawn.
TEST_F(DrawerFixture, TheDefaultComesInFromTheRightAt23Point75Rem) {
  scenario.open(20, 20);
  EXPECT_FLOAT_EQ(panel().alpha, 0.0f);
  EXPECT_EQ(panel().bounds.origin.x, px(800 - 380 + 32)) << "2 rem out to the right";
  scenario.play(testing::kPastAnimations);
  EXPECT_EQ(panel().bounds, (geometry::Bounds<geometry::Pixels>{{px(420), px(0)}, {px(380), px(600)}}));
  scenario.close_with_escape();
  EXPECT_EQ(scenario.popper_count(), 0u);
}

// Size 4 asks for 48.75 rem, 780 px, but 80% of the 800 px window is 640 px, so the limit decides
// the width.
TEST_F(DrawerFixture, ALeftDrawerOfTheLargestSizeIsLimitedTo80Percent) {
  placement = DrawerPlacement::Left;
  size = 4;
  scenario.open(20, 20);
  scenario.play(testing::kPastAnimations);
  EXPECT_EQ(panel().bounds, (geometry::Bounds<geometry::Pixels>{{px(0), px(0)}, {px(640), px(600)}}));
}

// Here 380 px is the height. It stays under the limit of 0.8 × 600 = 480 px, so the top edge lies
// at 600 - 380 = 220.
TEST_F(DrawerFixture, ABottomDrawerIsAsWideAsTheViewport) {
  placement = DrawerPlacement::Bottom;
  scenario.open(20, 20);
  scenario.play(testing::kPastAnimations);
  EXPECT_EQ(panel().bounds, (geometry::Bounds<geometry::Pixels>{{px(0), px(600 - 380)}, {px(800), px(380)}}));
}

TEST_F(DrawerFixture, ATopDrawerSlidesUpAndFadesOnItsExit) {
  placement = DrawerPlacement::Top;
  scenario.open(20, 20);
  scenario.play(testing::kPastAnimations);
  EXPECT_EQ(panel().bounds.origin.y, px(0));
  scenario.pointer().key_down("escape");
  scenario.settle();
  // Stops partway through the exit. The checks ask for a position strictly between 0 and -32 px,
  // the 2 rem offset, and so leave the exact easing open.
  scenario.play(std::chrono::milliseconds(80));
  EXPECT_LT(panel().bounds.origin.y, px(0));
  EXPECT_GT(panel().bounds.origin.y, px(-32));
  EXPECT_LT(panel().alpha, 1.0f);
  scenario.play(testing::kPastAnimations);
  EXPECT_EQ(scenario.popper_count(), 0u);
}

TEST(DrawerLayers, ARootOpenedInsideAnOpenDrawerLiesAboveItAndEachClosesByItsOwnId) {
  std::optional<zuda::entity::Entity<drawer::DrawerContent>> drawer;
  testing::PopperScenario scenario([&](Window&, App&) {
    return box_at(0, 0, 800, 600).child(
        PopperRoot<drawer::DrawerContent>("drawer")
            .set_popper_anchor(popper::popper_anchor_drawer())
            .set_popper_trigger(box_at(10, 10, 50, 20))
            .on_popper_content([&](Window&, App& app) {
              // The handle is also kept outside the builder, so the test can read the drawer's
              // state after the menu has closed.
              drawer = drawer::drawer_content_entity(app);
              drawer->update(app, [](drawer::DrawerContent& content, auto&) {
                content.on_child_([](Window&, App&) {
                  return PopperRoot<TestContent>("menu")
                      .set_popper_anchor(popper::popper_anchor_position())
                      .set_popper_trigger(zuda::testing::sized_box(100, 30))
                      .on_popper_content([](Window&, App& app) { return std::optional(test_content(app)); });
                });
              });
              return drawer;
            }));
  });
  scenario.open(20, 20);
  scenario.play(testing::kPastAnimations);
  // The drawer's panel, as wide as its child, sits on the right edge.
  scenario.open(710, 10, MouseButton::Right);
  ASSERT_EQ(scenario.popper_count(), 2u);
  const auto ids = scenario.update([](Window& window, App& app) {
    std::vector<std::string> ids;
    for (const auto& content : zuda::components::window_root_of(window).read(app).popper_contents()) {
      ids.push_back(content.id.debug_text());
    }
    return ids;
  });
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[1].find("menu"), std::string::npos) << "the later one is drawn above";

  scenario.pointer().click(5, 590);  // the menu's backdrop covers the drawer's
  scenario.settle();
  ASSERT_EQ(scenario.popper_count(), 1u);
  // Still false, so the first click ended at the menu and did not start the drawer's exit.
  EXPECT_FALSE(scenario.update([&](Window&, App& app) { return drawer->read(app).state()->borrow()->dismissed; }));
  // The same point now reaches the drawer's backdrop. Its exit is animated, so the count is read
  // after the animation time has passed.
  scenario.pointer().click(5, 590);
  scenario.play(testing::kPastAnimations);
  EXPECT_EQ(scenario.popper_count(), 0u);
}

}  // namespace
}  // namespace headless::tests
