/*
 * Drives a popper root through whole windows: pointer presses, clicks and keys go into a scenario,
 * and the tests read back the number of open poppers, the focused id and the quads of the last
 * frame. The scenario's draw closure reads the setup's fields anew at every frame, so a test
 * changes a field and then redraws, or nothing happens. Colours serve as identities in the drawn
 * scene: hue 0.1 is the trigger, 0.6 the content's panel, 0.9 the hovered outside box. Opening,
 * dismissal and focus moves finish outside the triggering call, which is why the tests settle
 * before they check the outcome.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "headless/popper/popper_root.h"
#include "popper_test_support.h"
#include "zuda/components/window_root.h"

namespace headless::tests {
namespace {

using geometry::Corner;
using geometry::px;
using popper::PopperAnchor;
using popper::PopperRoot;
using zuda::app::App;
using zuda::mouse::MouseButton;
using zuda::testing::box_at;
using zuda::window::Window;

// One root over a trigger at (100, 40) of 80 × 24, whose builder hands out
// `content` (a new TestContent when unset); the root's settings come from
// the test's fields at every frame.
struct RootSetup {
  // Both corners are set to the same value, so the panel's left edge lines up with the trigger's:
  // a trigger at x = 100 gives a panel at x = 100, which the moving trigger test relies on.
  PopperAnchor anchor = [] {
    PopperAnchor trigger = popper::popper_anchor_trigger();
    trigger.trigger_corner = trigger.position_corner = Corner::BottomLeft;
    return trigger;
  }();
  bool disabled = false;
  bool has_builder = true;
  bool builder_answers_none = false;
  float trigger_x = 100;
  int builds = 0;
  std::optional<zuda::entity::Entity<TestContent>> content;  // handed out again when set
  std::optional<zuda::focus::FocusHandle> trigger_focus;      // the trigger takes the focus on press
  std::optional<zuda::focus::FocusHandle> outside_focus;      // a focusable box at (400, 400)

  // Declared after the fields its closure reads, because members are initialised in declaration
  // order and destroyed in reverse: the fields exist before the scenario can draw and outlive it.
  // The closure holds `this`, so a setup must stay where it was constructed.
  testing::PopperScenario scenario{[this](Window&, App& app) {
    zuda::components::Div trigger = box_at(trigger_x, 40, 80, 24).bg(shade(0.1f));
    if (trigger_focus) trigger = std::move(trigger).focusable(*trigger_focus);
    PopperRoot<TestContent> root = PopperRoot<TestContent>("root")
                                       .set_popper_anchor(anchor)
                                       .set_disabled(disabled)
                                       .set_popper_trigger(std::move(trigger));
    if (has_builder) {
      root = std::move(root).on_popper_content([this](Window&, App& app) -> std::optional<zuda::entity::Entity<TestContent>> {
        // Counted before the empty answer is considered, so the number tells how often the root
        // asked for a content, not how often a popper opened.
        ++builds;
        if (builder_answers_none) return std::nullopt;
        return content ? *content : test_content(app);
      });
    }
    zuda::components::Div window_box = box_at(0, 0, 800, 600).child(std::move(root));
    // A focus handle needs an App, so it is made in the first frame. Later frames reuse it, which
    // keeps its id stable for comparisons made many frames apart.
    if (!outside_focus) outside_focus = app.new_focus_handle();
    return std::move(window_box)
        .child(box_at(400, 400, 50, 50).focusable(*outside_focus).hover([](zuda::style::StyleRefinement style) {
          return std::move(style).bg(shade(0.9f));
        }));
  }};

  // Draws a frame before it reads the quads. A test that counts frames calls quads_of directly
  // instead, since this extra redraw would move it one frame further.
  std::vector<DrawnQuad> panels() {
    scenario.pointer().redraw();
    return quads_of(scenario, shade(0.6f));
  }
  // Needs a frame to have been drawn already, because the handle it dereferences is created there.
  void focus_outside() {
    scenario.update([&](Window& window, App&) { window.focus(*outside_focus); });
    scenario.settle();
  }
};

// The setup is kept apart from the gtest fixture so that the table tests can construct a fresh one
// for each case, with no popper or focus left over from the case before.
struct RootFixture : ::testing::Test, RootSetup {};

TEST_F(RootFixture, OpensOnAPressOfAnyButtonAndFocusesTheContentAfterTheUpdate) {
  trigger_focus.emplace(scenario.update([](Window&, App& app) { return app.new_focus_handle(); }));
  // The trigger becomes focusable only in a frame drawn after the handle was set. The focus then
  // goes to the outside box, so that the trigger's handle and the one expected back after closing
  // are different.
  scenario.pointer().redraw();
  focus_outside();
  scenario.open(110, 50);
  ASSERT_EQ(scenario.popper_count(), 1u);
  // The builder made this content itself, as `content` is unset, so the test has to reach it
  // through the window root's list. The assertion on the count above guards the access to the
  // front element.
  const zuda::focus::FocusId content_focus = scenario.update([](Window& window, App& app) {
    return zuda::components::window_root_of(window)
        .read(app)
        .popper_contents()
        .front()
        .view.entity()
        .downcast<TestContent>()
        ->read(app)
        .focus.focus_id();
  });
  EXPECT_EQ(scenario.focused(), content_focus) << "not the trigger, which took the focus on press";

  scenario.pointer().click(700, 500);  // on the backdrop
  scenario.settle();
  EXPECT_EQ(scenario.popper_count(), 0u);
  EXPECT_EQ(scenario.focused(), outside_focus->focus_id()) << "back to what was focused before the opening";
  EXPECT_TRUE(panels().empty());
}

TEST_F(RootFixture, ClosingWithNothingFocusedBeforeLeavesNothingFocused) {
  scenario.open(110, 50);
  EXPECT_TRUE(scenario.focused().has_value());
  scenario.pointer().click(700, 500);
  scenario.settle();
  EXPECT_EQ(scenario.focused(), std::nullopt);
}

// A content opened from another one, which closes as the new one opens (a
// drawer chosen in a context menu): the older one's completion leaves the
// focus in the newer one, and the newer one gives it back to what the older
// one had taken it from.
TEST_F(RootFixture, APopperOpenedFromAClosingOneKeepsTheFocusAndGivesBackTheFirstOnesElement) {
  // Made in advance so that the test keeps a handle to the first content and can dismiss it from
  // inside the second one's builder.
  content = scenario.update([](Window&, App& app) { return test_content(app); });
  focus_outside();
  scenario.open(110, 50);
  const zuda::focus::FocusId menu_focus = scenario.update([&](Window&, App& app) {
    return content->read(app).focus.focus_id();
  });
  ASSERT_EQ(scenario.focused(), menu_focus);

  std::optional<zuda::entity::Entity<TestContent>> drawer;
  scenario.update([&](Window& window, App& app) {
    const popper::PopperContentBuilder<TestContent> build = [&](Window&, App& app) {
      // The dismissal is emitted while the second content is still being built, so the closing of
      // the first and the opening of the second overlap. This is the order in which a late
      // completion could pull the focus away from the drawer.
      content->update(app, [](TestContent&, zuda::entity::Context<TestContent>& cx) {
        cx.emit(zuda::event::DismissEvent{});
      });
      drawer = test_content(app, 0.3f);
      return drawer;
    };
    // Calls the trigger's press handler directly rather than pressing the root's trigger, which
    // lies under the first content's backdrop and would not receive the press.
    popper::on_popper_trigger_mouse_down_event<TestContent>(
        zuda::mouse::MouseDownEvent{.button = MouseButton::Left, .position = {px(120), px(80)}, .modifiers = {},
                                    .click_count = 1, .first_mouse = false},
        zuda::util::make_shared_cell<PopperAnchor>(), zuda::element::UniqueElementId({zuda::element::ElementId("item")}),
        window, app, build);
  });
  // A TestContent reports its completion only in the render that follows its dismissal, so the
  // test settles twice before it counts the poppers.
  scenario.settle();
  scenario.settle();
  ASSERT_EQ(scenario.popper_count(), 1u) << "the first content completed";
  const zuda::focus::FocusId drawer_focus = scenario.update([&](Window&, App& app) {
    return drawer->read(app).focus.focus_id();
  });
  EXPECT_EQ(scenario.focused(), drawer_focus) << "the first content's completion took no focus from the second";

  scenario.pointer().click(700, 500);
  scenario.settle();
  EXPECT_EQ(scenario.popper_count(), 0u);
  EXPECT_EQ(scenario.focused(), outside_focus->focus_id()) << "back to what was focused before the first opening";
}

// From the keyboard, on the focused trigger: Enter, Space or Down open a
// select or a menu, the Menu key or shift-F10 a context menu (at the
// trigger's bottom-left corner); any other key, or a disabled root, opens
// nothing. Closing gives the focus back to the trigger.
TEST(PopperRootKeys, AFocusedTriggerOpensOnItsKeysAndGetsTheFocusBack) {
  struct Case {
    const char* name;
    bool context_menu;
    const char* key;
    bool disabled;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"enter opens a select", false, "enter", false, true},
      {"space opens a select", false, "space", false, true},
      {"down opens a select", false, "down", false, true},
      {"up opens nothing", false, "up", false, false},
      {"shift-down opens nothing", false, "shift-down", false, false},
      {"the menu key does not open a select", false, "menu", false, false},
      {"a disabled select stays shut", false, "enter", true, false},
      {"the menu key opens a context menu", true, "menu", false, true},
      {"shift-f10 opens a context menu", true, "shift-f10", false, true},
      {"f10 alone opens nothing", true, "f10", false, false},
      {"enter on a context menu's trigger opens nothing", true, "enter", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RootSetup setup;
    if (c.context_menu) setup.anchor = popper::popper_anchor_position();
    setup.disabled = c.disabled;
    // The content is handed out by the test so that its focus id and the anchor it received can be
    // read after the opening.
    setup.content = setup.scenario.update([](Window&, App& app) { return test_content(app); });
    setup.trigger_focus.emplace(setup.scenario.update([](Window&, App& app) { return app.new_focus_handle(); }));
    setup.scenario.pointer().redraw();
    setup.scenario.update([&](Window& window, App&) { window.focus(*setup.trigger_focus); });
    setup.scenario.settle();

    setup.scenario.pointer().key_down(c.key);
    setup.scenario.settle();
    ASSERT_EQ(setup.scenario.popper_count(), c.opens ? 1u : 0u);
    if (!c.opens) {
      // A key that opens nothing must also leave the focus where it was, on the trigger.
      EXPECT_EQ(setup.scenario.focused(), setup.trigger_focus->focus_id());
      continue;
    }
    // The point is read from the shared anchor cell held by the content. With no pointer position
    // to use, it comes from the trigger's bounds: x = 100 and y = 40 + 24 = 64.
    const auto [content_focus, point] = setup.scenario.update([&](Window&, App& app) {
      const TestContent& content = setup.content->read(app);
      return std::pair(content.focus.focus_id(), content.anchor->borrow()->position_point);
    });
    EXPECT_EQ(setup.scenario.focused(), content_focus);
    if (c.context_menu) {
      EXPECT_EQ(point, (geometry::Point<geometry::Pixels>{px(100), px(64)})) << "at the trigger's bottom-left";
    }

    setup.scenario.pointer().click(700, 500);  // on the backdrop
    setup.scenario.settle();
    EXPECT_EQ(setup.scenario.popper_count(), 0u);
    EXPECT_EQ(setup.scenario.focused(), setup.trigger_focus->focus_id()) << "back on the trigger";
  }
}

// Each case changes one setting that prevents the opening; the press itself stays at (110, 50).
// That point lies inside the trigger's 100 to 180 by 40 to 64, except in the last case, where the
// trigger starts at x = 300.
TEST(PopperRootOpening, NothingOpensAndNoFocusMoves) {
  struct Case {
    const char* name;
    std::function<void(RootSetup&)> set_up;
    MouseButton button;
  };
  const std::vector<Case> cases = {
      {"a disabled root", [](RootSetup& f) { f.disabled = true; }, MouseButton::Left},
      {"a builder answering none", [](RootSetup& f) { f.builder_answers_none = true; }, MouseButton::Left},
      {"a left press on a position anchor",
       [](RootSetup& f) { f.anchor = popper::popper_anchor_position(); }, MouseButton::Left},
      {"a press beside the trigger", [](RootSetup& f) { f.trigger_x = 300; }, MouseButton::Left},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RootSetup f;
    // The settings must be in place before the redraw, since the root takes them from the fields
    // when a frame is drawn.
    c.set_up(f);
    f.scenario.pointer().redraw();
    f.focus_outside();
    f.scenario.open(110, 50, c.button);
    EXPECT_EQ(f.scenario.popper_count(), 0u);
    EXPECT_EQ(f.scenario.focused(), f.outside_focus->focus_id());
  }
}

// The first check shows that the trigger is found by its colour while there is a builder, so the
// empty result afterwards comes from the missing builder and not from a wrong colour.
TEST_F(RootFixture, WithoutABuilderTheTriggerIsNotDrawn) {
  EXPECT_EQ(quads_of(scenario, shade(0.1f)).size(), 1u);
  has_builder = false;
  scenario.pointer().redraw();
  EXPECT_TRUE(quads_of(scenario, shade(0.1f)).empty());
  scenario.open(110, 50);
  EXPECT_EQ(scenario.popper_count(), 0u);
}

TEST_F(RootFixture, TheBackdropTakesThePressesSoTheTriggerBelowOpensNothingMore) {
  scenario.open(110, 50);
  ASSERT_EQ(builds, 1);
  // Press and release are checked separately: the press must not reach the trigger and build a
  // second content, and the release completes the click that dismisses the first.
  scenario.pointer().press(110, 50);
  scenario.settle();
  EXPECT_EQ(builds, 1) << "the trigger under the backdrop is not hovered";
  scenario.pointer().release(110, 50);
  scenario.settle();
  EXPECT_EQ(scenario.popper_count(), 0u) << "the click landed on the backdrop";
}

TEST_F(RootFixture, NothingUnderTheBackdropIsHovered) {
  // Both pointer positions are inside the box at (400, 400) of 50 × 50, so the open backdrop is
  // the only thing that can explain the lost hover.
  scenario.pointer().move_to(410, 410);
  EXPECT_EQ(quads_of(scenario, shade(0.9f)).size(), 1u);
  scenario.open(110, 50);
  scenario.pointer().move_to(420, 420);
  scenario.pointer().redraw();
  EXPECT_TRUE(quads_of(scenario, shade(0.9f)).empty());
}

TEST_F(RootFixture, ABackdropThatDoesNotFadeIsOpaqueFromItsFirstFrame) {
  content = scenario.update([](Window&, App& app) {
    zuda::entity::Entity<TestContent> coloured = test_content(app);
    coloured.update(app, [](TestContent& state, auto&) { state.backdrop_colour = shade(0.4f); });
    return coloured;
  });
  scenario.open(110, 50);
  const std::vector<DrawnQuad> backdrop = quads_of(scenario, shade(0.4f));
  ASSERT_EQ(backdrop.size(), 1u);
  // The colour match ignores alpha, so a half-faded backdrop would still be found above and would
  // fail here.
  EXPECT_FLOAT_EQ(backdrop[0].alpha, 1.0f);
  EXPECT_EQ(backdrop[0].bounds, (geometry::Bounds<geometry::Pixels>{{px(0), px(0)}, {px(800), px(600)}}));
}

TEST_F(RootFixture, TheOpenContentFollowsAMovingTriggerOneFrameLater) {
  scenario.open(110, 50);
  ASSERT_EQ(panels().at(0).bounds.origin.x, px(100));
  trigger_x = 200;
  // The trigger is drawn at 200 in this frame, but the panel is still placed by the bounds
  // recorded in the frame before. The next redraw uses the new ones.
  scenario.pointer().redraw();
  EXPECT_EQ(quads_of(scenario, shade(0.6f)).at(0).bounds.origin.x, px(100)) << "placed by last frame's bounds";
  scenario.pointer().redraw();
  EXPECT_EQ(quads_of(scenario, shade(0.6f)).at(0).bounds.origin.x, px(200));
}

TEST_F(RootFixture, AContentHandedOutAgainCompletesOncePerOpening) {
  content = scenario.update([](Window&, App& app) { return test_content(app); });
  for (int opening = 1; opening <= 3; ++opening) {
    focus_outside();
    scenario.open(110, 50);
    ASSERT_EQ(scenario.popper_count(), 1u);
    scenario.pointer().click(700, 500);
    scenario.settle();
    EXPECT_EQ(scenario.popper_count(), 0u);
    EXPECT_EQ(scenario.focused(), outside_focus->focus_id());
  }
  // The counter lives in the one entity shared by all three openings, so a completion repeated or
  // lost in any round would change the total.
  EXPECT_EQ(scenario.update([&](Window&, App& app) { return content->read(app).completions; }), 3);
}

TEST(PopperRootDeathTest, ARootWithoutAnIdStops) {
  // The statement runs in a child process and the text is matched against its error output. The
  // layout is requested by hand with a null id, since a root drawn in the ordinary way is given
  // one.
  EXPECT_DEATH(
      {
        testing::PopperScenario scenario([](Window&, App&) { return box_at(0, 0, 10, 10); });
        scenario.update([](Window& window, App& app) {
          PopperRoot<TestContent> root("root");
          (void)root.request_layout(nullptr, window, app);
        });
      },
      "element id should be set for popper root");
}

}  // namespace
}  // namespace headless::tests
