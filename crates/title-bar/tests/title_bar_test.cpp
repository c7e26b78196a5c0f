/*
 * Drives a title bar in a simulated window and checks where its content starts, what double clicks
 * and drags ask of the window, and which control area lies under the pointer. Each test builds its
 * own StripWindow for a platform style, so no state passes between tests. Mouse events go in,
 * frames are run between them, and results are read from what the native test window recorded. A
 * change of style, full screen or maximised state needs a redraw before bounds are read, and
 * deferred work is run before recorded requests are checked.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "title_bar/title_bar.h"
#include "xlog/testing/log_capture.h"
#include "zuda/app/app.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/testing/test_window.h"
#include "zuda/window/window.h"
#include "zuda/windowing/platform_style.h"

namespace title_bar {
namespace {

using geometry::px;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using zuda::app::App;
using zuda::testing::PointerScenario;
using zuda::window::Window;
using zuda::windowing::PlatformStyle;
using zuda::windowing::WindowControlArea;

// An 800 px wide window whose first row is a title bar holding one 40 × 20
// content box, "Content".
struct StripWindow {
  // The scenario member is built before this body runs, so its window exists by the time the style
  // is set; the redraw then lays the bar out for that style.
  explicit StripWindow(PlatformStyle style) {
    scenario.native().set_platform_style(style);
    scenario.redraw();
  }

  PointerScenario scenario{[](Window&, App&) {
    return zuda::testing::box_at(0, 0, 800, 600)
        .child(title_bar().child(zuda::testing::sized_box(40, 20).stateful("Content").on_click([](auto&&...) {})));
  }};

  zuda::testing::TestWindow& native() { return scenario.native(); }
  // Finds the box by the id given to stateful above, so the box has to be in the drawn frame.
  float content_left() { return scenario.element_bounds({"Content"})->origin.x.value; }
  // A press and release with the click count the platform counted.
  void click(float x, float y, std::size_t count) {
    const zuda::mouse::Position at{px(x), px(y)};
    (void)native().simulate_input(zuda::mouse::MouseDownEvent{.position = at, .click_count = count});
    scenario.frame();
    (void)native().simulate_input(zuda::mouse::MouseUpEvent{.position = at, .click_count = count});
    scenario.frame();
  }
  // Runs deferred work until the dispatcher has nothing left to do; what the window was asked is
  // counted after this.
  void run_deferred() { scenario.platform().dispatcher().run_until_parked(); }
};

TEST(TitleBar, ContentKeepsClearOfTheSystemButtonsOnlyWhereThereAreAnyInAWindow) {
  const struct {
    PlatformStyle style;
    bool fullscreen;
    // 71 px leaves room for the system buttons in a window; 8 px is the plain inset where there
    // are none.
    float content_left;
  } cases[] = {
      {PlatformStyle::SystemButtons, false, 71},     {PlatformStyle::SystemButtons, true, 8},
      {PlatformStyle::OwnControls, false, 8},        {PlatformStyle::OwnControlsAndMenu, false, 8},
  };
  for (const auto& c : cases) {
    StripWindow bar(c.style);
    bar.native().set_fullscreen(c.fullscreen);
    bar.scenario.redraw();
    EXPECT_EQ(bar.content_left(), c.content_left) << static_cast<int>(c.style) << " fullscreen " << c.fullscreen;
  }
}

TEST(TitleBar, WithSystemButtonsOnlyTheSecondClickOfASeriesRunsTheSystemsDoubleClick) {
  StripWindow bar(PlatformStyle::SystemButtons);
  // One series at one spot, counted 1, 2 and 3. x = 300 is well right of the content box, which
  // ends at 71 + 40 = 111.
  for (const std::size_t count : {1, 2, 3}) bar.click(300, 10, count);
  bar.run_deferred();
  // A third click, with count 3, must not run it again.
  EXPECT_EQ(bar.native().titlebar_double_clicks(), 1);
}

// Presses at (`from_x`, 10), moves 3 px right (the drag starts there), then
// on to (`from_x` + 33, 30) and releases. The pointer's screen position
// follows, the window standing at (100, 50) on the screen.
void drag_strip(StripWindow& bar, float from_x) {
  bar.native().set_bounds({{px(100), px(50)}, {px(800), px(600)}});
  zuda::testing::TestPlatform& platform = bar.scenario.platform();
  const auto at = [&](float x, float y) {
    // Building an event also sets the screen position, so it is in place before the event is
    // delivered. The offset stays (100, 50) for the whole drag, even after the window was asked to
    // move.
    platform.set_mouse_position({px(100 + x), px(50 + y)});
    return zuda::mouse::Position{px(x), px(y)};
  };
  (void)bar.native().simulate_input(zuda::mouse::MouseDownEvent{.position = at(from_x, 10), .click_count = 1});
  for (const auto& [x, y] : {std::pair{from_x + 3, 10.0f}, {from_x + 13, 20.0f}, {from_x + 33, 30.0f}}) {
    (void)bar.native().simulate_input(
        zuda::mouse::MouseMoveEvent{.position = at(x, y), .pressed_button = zuda::mouse::MouseButton::Left});
    bar.scenario.frame();
  }
  (void)bar.native().simulate_input(zuda::mouse::MouseUpEvent{.position = at(from_x + 33, 30), .click_count = 1});
  bar.scenario.frame();
  bar.run_deferred();
}

TEST(TitleBar, WithSystemButtonsADragMovesTheWindowByThePointersDistanceSinceItBeganWhereverInTheBar) {
  // 700 lies in the stretch from 695 to 730 that the minimise button takes in the other styles;
  // with system buttons it drags like the rest of the bar.
  for (const float from_x : {300.0f, 700.0f}) {
    StripWindow bar(PlatformStyle::SystemButtons);
    xlog::testing::LogCapture log;
    drag_strip(bar, from_x);
    std::vector<std::string> moves;
    for (const std::string& request : bar.native().native_requests()) {
      if (request.starts_with("set_origin")) moves.push_back(request);
    }
    // Calling back() on an empty vector is undefined, so the test has to end here if no move was
    // requested.
    ASSERT_FALSE(moves.empty()) << from_x;
    // The drag starts at (303, 10), not at the press, and ends at (333, 30). That distance of (30,
    // 20) added to the window's origin (100, 50) gives (130, 70).
    EXPECT_EQ(moves.back(), "set_origin(130, 70)") << from_x;
    EXPECT_THAT(log.messages(), Contains(HasSubstr("on_drag, title_bar_drag=TitleBarDrag { mouse_position: ")));
    EXPECT_THAT(log.messages(), Contains("on_drag_move, delta=Point { x: 30 px, y: 20 px }"));
  }
}

TEST(TitleBar, WherePlatformMovesAndZoomsTheStripAddsNeitherHandler) {
  StripWindow bar(PlatformStyle::OwnControlsAndMenu);
  bar.click(300, 10, 1);
  bar.click(300, 10, 2);
  drag_strip(bar, 300);
  EXPECT_EQ(bar.native().titlebar_double_clicks(), 0);
  for (const std::string& request : bar.native().native_requests()) EXPECT_FALSE(request.starts_with("set_origin"));
}

TEST(WindowControls, MinimiseMaximiseAndCloseEndTheBarAndNameTheirAreas) {
  for (const PlatformStyle style : {PlatformStyle::OwnControls, PlatformStyle::OwnControlsAndMenu}) {
    StripWindow bar(style);
    const struct {
      zuda::testing::PathId id;
      // Three buttons of 35 px end at the right edge of the 800 px bar: 800 - 3 × 35 = 695, then
      // 730 and 765.
      float left;
      WindowControlArea area;
    } buttons[] = {
        {"Minimize", 695, WindowControlArea::Min},
        {"Maximize", 730, WindowControlArea::Max},
        {"Close", 765, WindowControlArea::Close},
    };
    for (const auto& button : buttons) {
      const auto bounds = bar.scenario.element_bounds({button.id});
      ASSERT_TRUE(bounds);
      EXPECT_EQ(bounds->origin.x.value, button.left);
      EXPECT_EQ(bounds->size, (geometry::Size<geometry::Pixels>{px(35), px(34)}));
      // 17 px in from the left and top is about the middle of a 35 × 34 button.
      bar.scenario.move_to(bounds->origin.x.value + 17, 17);
      EXPECT_EQ(bar.native().simulate_hit_test_window_control(), button.area);
    }
    bar.scenario.move_to(300, 17);
    EXPECT_EQ(bar.native().simulate_hit_test_window_control(), WindowControlArea::Drag);
    // y = 100 is below the 34 px high buttons and the bar, where no control area applies.
    bar.scenario.move_to(300, 100);
    EXPECT_EQ(bar.native().simulate_hit_test_window_control(), std::nullopt);

    bar.native().set_maximized(true);
    bar.scenario.redraw();
    const auto restore = bar.scenario.element_bounds({"Restore"});
    ASSERT_TRUE(restore);
    // Restore stands exactly where Maximize stood, under an id of its own.
    EXPECT_EQ(restore->origin.x.value, 730);
  }
}

TEST(WindowControls, ASystemWithItsOwnButtonsGetsNone) {
  StripWindow bar(PlatformStyle::SystemButtons);
  // In the other styles this point is inside Close, which spans 765 to 800.
  bar.scenario.move_to(790, 17);
  EXPECT_EQ(bar.native().simulate_hit_test_window_control(), WindowControlArea::Drag);
}

}  // namespace
}  // namespace title_bar
