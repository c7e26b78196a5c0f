/*
 * Exercises the drag surface in a test window and checks the requests that reach the window
 * system. BarView places the surface at known bounds, and BarWindow opens a window on it, feeds it
 * input and gives access to the requests recorded. A window has to be drawn before input is sent,
 * because the listeners are registered during paint.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "title_bar/title_bar_element.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/element/parental.h"
#include "zuda/entity/context.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/style/style.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/testing/test_platform.h"
#include "zuda/testing/test_window.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"

namespace title_bar {
namespace {

using geometry::px;
using zuda::mouse::MouseButton;

// A 200 × 34 bar at (10, 20), its drag surface filling it.
struct BarView {
  static constexpr std::string_view type_name = "title_bar::tests::BarView";

  zuda::testing::StyledTestElement render(zuda::window::Window&, zuda::entity::Context<BarView>&) {
    // The padding puts the bar's top left corner at (10, 20), so with its size of 200 × 34 it ends
    // at (210, 54). The positions in the test cases below rest on these numbers.
    zuda::style::Style window_content;
    window_content.display = zuda::style::Display::Flex;
    window_content.padding.left = geometry::DefiniteLength(px(10));
    window_content.padding.top = geometry::DefiniteLength(px(20));
    zuda::style::Style bar;
    bar.display = zuda::style::Display::Flex;
    bar.size = {px(200), px(34)};
    return zuda::testing::StyledTestElement(window_content)
        .child(zuda::testing::StyledTestElement(bar).child(TitleBarElement{}));
  }
};

// An application with one open BarView window. The members are initialised in the order they are
// declared, and each needs the one before: the cell is created on the platform, and the handle
// comes from the cell.
struct BarWindow {
  std::shared_ptr<zuda::testing::TestPlatform> platform = std::make_shared<zuda::testing::TestPlatform>();
  std::shared_ptr<zuda::app::AppCell> cell =
      zuda::app::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform);
  zuda::windowing::AnyWindowHandle handle = cell->borrow_mut()->update_app([](zuda::app::AppManager& manager) {
    return *manager.new_window(
        zuda::window::window_builder([](zuda::window::Window&, zuda::app::App&) { return BarView{}; }));
  });

  zuda::testing::TestWindow& native() { return *platform->window(handle); }
  // The result is dropped on purpose: the tests judge input by the native requests it causes.
  void send(zuda::platform::PlatformInput input) { (void)native().simulate_input(std::move(input)); }
  void draw() {
    (void)cell->borrow_mut()->update_window(handle, [](zuda::window::Window& window, zuda::app::App& app) {
      window.refresh();
      window.draw(app);
    });
  }
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(TitleBarElement, ContainsItsEdgesButNeverANaN) {
  // The same bounds as BarView's bar, so the edges lie at x 10 and 210 and at y 20 and 54. The
  // cases take two opposite corners, points 0.1 px outside, and a NaN in either coordinate.
  const geometry::Bounds<geometry::Pixels> bounds{{px(10), px(20)}, {px(200), px(34)}};
  const struct {
    float x, y;
    bool inside;
  } cases[] = {
      {10, 20, true},  {210, 54, true},   {110, 30, true},  {9.9f, 30, false},
      {210.1f, 30, false}, {110, 54.1f, false}, {kNaN, 30, false}, {110, kNaN, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(contains_inclusive(bounds, {px(c.x), px(c.y)}), c.inside) << c.x << ", " << c.y;
  }
}

TEST(TitleBarElement, EachPaintRegistersItsTwoMouseListeners) {
  BarWindow w;
  for (int frame = 0; frame < 2; ++frame) {
    (void)w.cell->borrow_mut()->update_window(w.handle, [](zuda::window::Window& window, zuda::app::App& app) {
      window.refresh();
      window.draw(app);
      // The second frame is the one that matters: listeners carried over from the first would
      // bring the count to 4.
      EXPECT_EQ(window.rendered_frame().mouse_listeners.size(), 2u);
    });
  }
}

TEST(TitleBarElement, ALeftDragInsideMovesTheWindow) {
  const struct {
    std::string_view label;
    // Empty when no button is held during the move.
    std::optional<MouseButton> held;
    float x, y;
    bool moves;
  } cases[] = {
      {"left held inside", MouseButton::Left, 110, 30, true},
      {"left held on the right edge", MouseButton::Left, 210, 30, true},
      {"left held on the bottom edge", MouseButton::Left, 110, 54, true},
      {"left held below the bar", MouseButton::Left, 110, 60, false},
      {"left held left of the bar", MouseButton::Left, 5, 30, false},
      {"no button held", std::nullopt, 110, 30, false},
      {"right held", MouseButton::Right, 110, 30, false},
      {"left held at a NaN position", MouseButton::Left, kNaN, 30, false},
  };
  for (const auto& c : cases) {
    // Each case gets its own window, so requests recorded for one can't show up in the next.
    BarWindow w;
    w.draw();
    // No press is sent first, as the listener goes by the button the move itself reports.
    w.send(zuda::mouse::MouseMoveEvent{.position = {px(c.x), px(c.y)}, .pressed_button = c.held});
    const std::vector<std::string> expected =
        c.moves ? std::vector<std::string>{"start_window_move"} : std::vector<std::string>{};
    // Compares the whole list, so a request made twice, say in both dispatch phases, fails as well
    // as a missing one.
    EXPECT_EQ(w.native().native_requests(), expected) << c.label;
  }
}

TEST(TitleBarElement, ARightReleaseInsideShowsTheWindowMenuWhereItWasReleased) {
  const struct {
    std::string_view label;
    MouseButton button;
    float x, y;
    // The request expected, with the release position in its text, or empty when the release
    // should cause none.
    std::optional<std::string_view> request;
  } cases[] = {
      {"right inside", MouseButton::Right, 110, 30, "show_window_menu(110, 30)"},
      {"right on the corner", MouseButton::Right, 210, 54, "show_window_menu(210, 54)"},
      {"right below the bar", MouseButton::Right, 110, 60, std::nullopt},
      {"left inside", MouseButton::Left, 110, 30, std::nullopt},
  };
  for (const auto& c : cases) {
    BarWindow w;
    w.draw();
    // The release comes without a press before it, which is enough because the listener looks only
    // at the release.
    w.send(zuda::mouse::MouseUpEvent{.button = c.button, .position = {px(c.x), px(c.y)}, .click_count = 1});
    const std::vector<std::string> expected =
        c.request ? std::vector<std::string>{std::string(*c.request)} : std::vector<std::string>{};
    // An unwanted request fails here too, since the cases without one expect an empty list.
    EXPECT_EQ(w.native().native_requests(), expected) << c.label;
  }
}

}  // namespace
}  // namespace title_bar
