/*
 * Runs the sidebar's opening, closing and drag resizing on a clock the tests move by hand, and
 * checks the widths the panels were really laid out with. A width entity holds the open width, the
 * animator eases panel 0 between zero and that width, and the resizable group does the layout and
 * emits the resize events that write a new width back. SidebarScene makes these on its first frame
 * and keeps them for later ones. A test toggles, which draws the animation's starting frame, then
 * moves the clock and draws again before it reads a width or a log message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "headless/resizable/resizable.h"
#include "headless/resizable/resizable_event.h"
#include "headless/resizable/resizable_group.h"
#include "lomira_ui/xsidebar/sidebar_animator.h"
#include "lomira_ui/xsidebar/sidebar_resizable.h"
#include "lomira_ui/xsidebar/xnotify.h"
#include "xlog/testing/log_capture.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/subscription/subscription.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"

namespace lomira_ui::xsidebar {
namespace {

using namespace std::chrono_literals;
using geometry::Pixels;
using geometry::px;
using headless::resizable::ResizableEvent;
using headless::resizable::ResizableGroup;
using zuda::app::App;
using zuda::entity::Context;
using zuda::entity::Entity;
using zuda::window::Window;

// The chat window's layout in small: a 600 × 100 row holding the sidebar
// animator, which every frame gets a fresh SidebarResizable with one
// content panel, and the width entity kept up to date by the group's
// resize events.
class SidebarScene {
 public:
  explicit SidebarScene(float open_width = 300) : open_width(open_width) {}

  // Moves the animator to its other step, as the sidebar button does.
  void toggle() {
    scenario.update([&](Window&, App& app) {
      animator->update(app, [](SidebarAnimator& animator, Context<SidebarAnimator>& cx) { toggle_sidebar(animator, cx); });
    });
    // Draws at once, without moving the clock, so the animation's time zero is this frame and the
    // durations given to frame_after count from it.
    scenario.frame();
  }
  // The display's next frame, `after` later.
  void frame_after(std::chrono::nanoseconds after) {
    // The clock moves before the frame is drawn, so the frame sees the new time. Successive calls
    // add up: 62.5, 62.5 and 125 ms make the full 250.
    scenario.platform().dispatcher().advance_clock(after);
    scenario.frame();
  }
  // Panel 0 as laid out in the last frame.
  float sidebar_width() {
    return scenario.update([&](Window&, App& app) { return group->read(app).state().panels.at(0).bounds.size.width.value; });
  }
  // Panel 1, the content, as laid out in the last frame.
  float content_width() {
    return scenario.update([&](Window&, App& app) { return group->read(app).state().panels.at(1).bounds.size.width.value; });
  }
  // The width the sidebar opens to, not the one on screen: it stays at 300 while the sidebar is
  // closed or on its way.
  float stored_width() {
    return scenario.update([&](Window&, App& app) { return width->read(app).value; });
  }
  std::optional<SidebarAnimatorStep> step() {
    return scenario.update([&](Window&, App& app) { return animator->read(app).step; });
  }

  // Before the scenario, whose first frame reads it.
  float open_width;
  std::optional<Entity<Pixels>> width;
  std::optional<Entity<ResizableGroup>> group;
  std::optional<Entity<SidebarAnimator>> animator;
  // Held as a member so that the link from the group's resize events to the width lasts as long as
  // the scene.
  std::optional<zuda::subscription::Subscription> subscription;
  int width_notifications = 0;
  std::optional<zuda::subscription::Subscription> width_observer;
  // Declared last because its first frame runs build, which fills the members above; they have to
  // be initialised by then.
  zuda::testing::PointerScenario scenario{[this](Window&, App& app) { return build(app); }};

 private:
  zuda::components::Div build(App& app) {
    // Runs once, on the first frame. The order matters: the animator takes the width, the event
    // handler takes the group and the width, and the observer is added last, so it counts changes
    // made after the setup.
    if (!animator) {
      width = app.new_entity<Pixels>([&](Context<Pixels>&) { return px(open_width); });
      group = app.new_entity<ResizableGroup>(
          [](Context<ResizableGroup>& cx) { return ResizableGroup("AppWindowResizableGroup", cx); });
      animator = sidebar_animator_entity(*width, app);
      subscription = on_notify_sidebar_resizable_event(*group, *width, app);
      width_observer = app.on_notify_entity(*width, [this](auto&) {
        ++width_notifications;
        return true;
      });
    }
    // Outside the guard, so it runs on every build: emplace replaces the previous frame's element,
    // while the step, the stored width and the panel sizes live on in the entities.
    animator->update(app, [&](SidebarAnimator& animator, Context<SidebarAnimator>&) {
      animator.element.emplace(
          sidebar_resizable(*group, zuda::element::into_any_element(zuda::components::div().size_full()))
              .add_content_resizable(headless::resizable::resizable().child(zuda::components::div().size_full())));
    });
    return zuda::testing::box_at(0, 0, 600, 100).child(*animator);
  }
};

TEST(SidebarAnimator, TheSidebarStaysClosedUntilTheFirstToggle) {
  // The capture is made before the scene, so the messages of the very first frame are in it.
  xlog::testing::LogCapture capture;
  SidebarScene scene;
  EXPECT_EQ(scene.step(), SidebarAnimatorStep::SidebarCompact);
  // Several redraws show that drawing alone doesn't start an animation.
  for (int frame = 0; frame < 3; ++frame) {
    scene.scenario.redraw();
    EXPECT_EQ(scene.sidebar_width(), 0.0f) << "frame " << frame;
  }
  EXPECT_THAT(capture.messages(), ::testing::Contains("is_animating=false, sizebar_width=0 px"));
  EXPECT_THAT(capture.messages(), ::testing::Not(::testing::Contains("is_animating=true, sizebar_width=0 px")));
}

TEST(SidebarAnimator, OpeningEasesFromZeroToTheStoredWidthAndClosingBackOver250Ms) {
  xlog::testing::LogCapture capture;
  SidebarScene scene(300);
  scene.toggle();
  EXPECT_EQ(scene.step(), SidebarAnimatorStep::SidebarExpanded);
  // ease_in_out at 0, 1/4, 1/2 and all of 250 ms: 0, 0.125, 0.5, 1.
  EXPECT_EQ(scene.sidebar_width(), 0.0f);
  // A quarter of the time gives 0.125 of 300, or 37.5 px. It is the one expected width here that
  // isn't a whole number, hence the half pixel of tolerance.
  scene.frame_after(62500us);
  EXPECT_NEAR(scene.sidebar_width(), 37.5f, 0.5f);
  scene.frame_after(62500us);
  EXPECT_EQ(scene.sidebar_width(), 150.0f);
  scene.frame_after(125ms);
  EXPECT_EQ(scene.sidebar_width(), 300.0f);
  EXPECT_THAT(capture.messages(),
              ::testing::Contains("started=0 px, completed=300 px, sidebar_width=150 px"));
  // While it ran the panel took the animated width, not what the group
  // remembered from the frame before; once done the flag is down.
  EXPECT_THAT(capture.messages(), ::testing::Contains("is_animating=true, sizebar_width=150 px"));
  // The messages so far are dropped, so the one found next can only come from the redraw after the
  // animation ended.
  capture.clear();
  scene.scenario.redraw();
  EXPECT_THAT(capture.messages(), ::testing::Contains("is_animating=false, sizebar_width=300 px"));
  EXPECT_EQ(scene.sidebar_width(), 300.0f);

  scene.toggle();
  // The closing runs the same curve downwards: 300 at the toggle, 150 after half the time, 0 at
  // the end.
  EXPECT_EQ(scene.sidebar_width(), 300.0f);
  scene.frame_after(125ms);
  EXPECT_EQ(scene.sidebar_width(), 150.0f);
  scene.frame_after(125ms);
  EXPECT_EQ(scene.sidebar_width(), 0.0f);
  EXPECT_EQ(scene.step(), SidebarAnimatorStep::SidebarCompact);
}

// On a high-density display the panels keep their logical widths: the
// sidebar's "no maximum" is no maximum there too.
TEST(SidebarAnimator, AtEveryScaleTheContentFillsTheRowAndTheSidebarOpensInFull) {
  for (const float scale : {1.0f, 1.5f, 2.0f}) {
    SCOPED_TRACE(scale);
    SidebarScene scene(300);
    // The window is larger than the 600 px row, so only the scale could change the result. The two
    // panels share the row: 0 and 600 closed, 300 and 300 open.
    scene.scenario.native().simulate_resize({px(800), px(600)}, scale);
    scene.scenario.redraw();
    EXPECT_EQ(scene.sidebar_width(), 0.0f);
    EXPECT_EQ(scene.content_width(), 600.0f);
    scene.toggle();
    scene.frame_after(250ms);
    EXPECT_EQ(scene.sidebar_width(), 300.0f);
    EXPECT_EQ(scene.content_width(), 300.0f);
  }
}

TEST(SidebarAnimator, ASecondToggleWithin250MsJumpsToTheOpenWidthAndCloses) {
  SidebarScene scene(300);
  scene.toggle();
  scene.frame_after(125ms);
  ASSERT_EQ(scene.sidebar_width(), 150.0f);
  // The opening is half done at 150 px when this reverses it. The new animation gets its own full
  // 250 ms, so 125 ms later the width is half of 300 again.
  scene.toggle();
  EXPECT_EQ(scene.step(), SidebarAnimatorStep::SidebarCompact);
  EXPECT_EQ(scene.sidebar_width(), 300.0f) << "the closing starts from the open width";
  scene.frame_after(125ms);
  EXPECT_EQ(scene.sidebar_width(), 150.0f);
  scene.frame_after(125ms);
  EXPECT_EQ(scene.sidebar_width(), 0.0f);
  scene.toggle();
  scene.frame_after(250ms);
  EXPECT_EQ(scene.sidebar_width(), 300.0f) << "and it opens again in full";
}

TEST(SidebarAnimator, AZeroWidthStaysZeroOpenAndClosed) {
  SidebarScene scene(0);
  // The first pass opens and the second closes. Each is checked halfway and at the end, since an
  // eased share of zero must stay zero.
  for (int toggle = 0; toggle < 2; ++toggle) {
    scene.toggle();
    scene.frame_after(125ms);
    EXPECT_EQ(scene.sidebar_width(), 0.0f) << "toggle " << toggle;
    scene.frame_after(125ms);
    EXPECT_EQ(scene.sidebar_width(), 0.0f) << "toggle " << toggle;
  }
}

TEST(SidebarResizableEvent, ADragOfTheSidebarBorderSetsTheWidthTheNextOpeningEndsAt) {
  xlog::testing::LogCapture capture;
  SidebarScene scene(300);
  scene.toggle();
  // The sidebar has to be fully open first, because the drag starts on its border at x = 300.
  scene.frame_after(250ms);
  ASSERT_EQ(scene.sidebar_width(), 300.0f);

  scene.scenario.drag({px(300), px(50)}, {px(240), px(50)});
  EXPECT_EQ(scene.stored_width(), 240.0f);
  // The whole drag changes the stored width once, on completion, and not for each pointer move.
  EXPECT_EQ(scene.width_notifications, 1);
  EXPECT_THAT(capture.messages(), ::testing::Contains("resizable_event=ResizeCompleted(0, 240 px)"));

  scene.toggle();
  scene.frame_after(250ms);
  EXPECT_EQ(scene.sidebar_width(), 0.0f);
  scene.toggle();
  scene.frame_after(125ms);
  // Halfway through, the width is half of 240, so the animation already aims at the dragged width
  // and doesn't jump to it at the end.
  EXPECT_EQ(scene.sidebar_width(), 120.0f);
  scene.frame_after(125ms);
  EXPECT_EQ(scene.sidebar_width(), 240.0f);
}

TEST(SidebarResizableEvent, AResizeOfAnotherPanelIsOnlyLogged) {
  xlog::testing::LogCapture capture;
  SidebarScene scene(300);
  scene.scenario.update([&](Window&, App& app) {
    // The event is emitted by hand for panel 1, the content. Only panel 0's size is the sidebar's,
    // so the 500 must not reach the stored width or notify its observer.
    scene.group->update(app, [](ResizableGroup&, Context<ResizableGroup>& cx) {
      cx.emit(ResizableEvent::resize_completed(1, px(500)));
    });
  });
  scene.scenario.frame();
  EXPECT_EQ(scene.stored_width(), 300.0f);
  EXPECT_EQ(scene.width_notifications, 0);
  EXPECT_THAT(capture.messages(), ::testing::Contains("resizable_event=ResizeCompleted(1, 500 px)"));
}

}  // namespace
}  // namespace lomira_ui::xsidebar
