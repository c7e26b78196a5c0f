/*
 * Checks which pointer events reach a listener on an element, and what two component defaults
 * return. The filter test is a table: for each row it opens a new window, attaches one counting
 * listener to a 100 × 100 box at (10, 10), lays the row's cover over it, performs one gesture and
 * compares the count. The second test calls the default mask and the default backdrop hook
 * directly, with a scenario only to supply the window and app.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "headless/popper/popper_backdrop.h"
#include "headless/text_input/text_input_state.h"
#include "zuda/app/app_manager.h"
#include "zuda/components/canvas.h"
#include "zuda/components/div.h"
#include "zuda/keyboard/modifiers.h"
#include "zuda/mouse/mouse_button.h"
#include "zuda/mouse/scroll_delta.h"
#include "zuda/testing/pointer_scenario.h"

namespace headless::tests {
namespace {

using zuda::app::App;
using zuda::components::Div;
using zuda::mouse::MouseButton;
using zuda::testing::PointerScenario;
using zuda::window::Window;

// What lies over the target box: nothing, a box that hides it from the
// pointer, or one that hides it from all but the wheel.
enum class Cover { None, Blocking, AllButWheel };

// Builds the cover from a canvas, whose first callback can insert a hitbox with a chosen behavior.
// The second callback receives that hitbox and paints nothing, so the cover acts on the pointer
// alone.
zuda::components::Canvas<zuda::hitbox::Hitbox> wheel_through_cover() {
  auto cover = zuda::components::canvas<zuda::hitbox::Hitbox>(
      [](const geometry::Bounds<geometry::Pixels>& bounds, Window& window, App&) {
        return window.insert_hitbox(bounds, zuda::hitbox::HitboxBehavior::BlockMouseExceptScroll);
      },
      [](const geometry::Bounds<geometry::Pixels>&, zuda::hitbox::Hitbox, Window&, App&) {});
  // Absolute position with zero insets stretches the canvas over its parent without taking up
  // layout space, so the target stays where it was.
  cover.style().position = zuda::style::Position::Absolute;
  cover.inset_0_();
  return cover;
}

// The filters every element listener passes through before its handler
// runs: bubble phase only (one run per event, not two), the registered
// button, the element's own hitbox hovered (not covered by an element that
// hides it), the scroll test, and never the modifier keys.
TEST(ListenerFilters, PhaseButtonHoverAndScrollDecideModifiersDoNot) {
  // `listen` attaches the listener while the window's content is being built, `act` performs the
  // gesture afterwards, and `runs` is the count expected at the end.
  struct Row {
    std::string name;
    std::function<void(Div&, int&)> listen;
    std::function<void(PointerScenario&)> act;
    Cover cover;
    int runs;
  };
  // The event parameter is generic, so one lambda serves press, release, move and wheel listeners.
  // It keeps a reference to the counter, which must therefore outlive the listeners.
  const auto count = [](int& runs) { return [&runs](const auto&, Window&, App&) { ++runs; }; };
  const std::vector<Row> rows = {
      {"left down, left press", [&](Div& box, int& n) { box.interactivity().on_mouse_down(MouseButton::Left, count(n)); },
       [](PointerScenario& s) { s.press(50, 50); }, Cover::None, 1},
      {"left down, right press", [&](Div& box, int& n) { box.interactivity().on_mouse_down(MouseButton::Left, count(n)); },
       [](PointerScenario& s) { s.press(50, 50, MouseButton::Right); }, Cover::None, 0},
      {"left down, shift-left press",
       [&](Div& box, int& n) { box.interactivity().on_mouse_down(MouseButton::Left, count(n)); },
       [](PointerScenario& s) { s.press(50, 50, MouseButton::Left, zuda::keyboard::Modifiers{.shift = true}); },
       Cover::None,
       1},
      {"left down, covered", [&](Div& box, int& n) { box.interactivity().on_mouse_down(MouseButton::Left, count(n)); },
       [](PointerScenario& s) { s.press(50, 50); }, Cover::Blocking, 0},
      {"left up, right release", [&](Div& box, int& n) { box.interactivity().on_mouse_up(MouseButton::Left, count(n)); },
       [](PointerScenario& s) { s.release(50, 50, MouseButton::Right); }, Cover::None, 0},
      {"left up, left release", [&](Div& box, int& n) { box.interactivity().on_mouse_up(MouseButton::Left, count(n)); },
       [](PointerScenario& s) { s.release(50, 50); }, Cover::None, 1},
      {"any down, right press", [&](Div& box, int& n) { box.interactivity().on_any_mouse_down(count(n)); },
       [](PointerScenario& s) { s.press(50, 50, MouseButton::Right); }, Cover::None, 1},
      {"any down, covered", [&](Div& box, int& n) { box.interactivity().on_any_mouse_down(count(n)); },
       [](PointerScenario& s) { s.press(50, 50, MouseButton::Right); }, Cover::Blocking, 0},
      {"move over", [&](Div& box, int& n) { box.interactivity().on_mouse_move(count(n)); },
       [](PointerScenario& s) { s.move_to(50, 50); }, Cover::None, 1},
      {"move, covered", [&](Div& box, int& n) { box.interactivity().on_mouse_move(count(n)); },
       [](PointerScenario& s) { s.move_to(50, 50); }, Cover::Blocking, 0},
      {"move outside", [&](Div& box, int& n) { box.interactivity().on_mouse_move(count(n)); },
       [](PointerScenario& s) { s.move_to(300, 300); }, Cover::None, 0},
      {"wheel over", [&](Div& box, int& n) { box.interactivity().on_scroll_wheel(count(n)); },
       [](PointerScenario& s) {
         // (50, 50) lies inside the target, which spans 10 to 110 on both axes. The row counts
         // runs only, so the size of the step does not matter.
         s.scroll(50, 50, zuda::mouse::ScrollDelta::Pixels{geometry::px(0), geometry::px(-10)});
       },
       Cover::None, 1},
      {"wheel, covered", [&](Div& box, int& n) { box.interactivity().on_scroll_wheel(count(n)); },
       [](PointerScenario& s) {
         // The same step as in the row before, so the cover alone accounts for the drop from 1 to
         // 0.
         s.scroll(50, 50, zuda::mouse::ScrollDelta::Pixels{geometry::px(0), geometry::px(-10)});
       },
       Cover::Blocking, 0},
      {"wheel under a box that lets it through", [&](Div& box, int& n) { box.interactivity().on_scroll_wheel(count(n)); },
       [](PointerScenario& s) {
         // The target is covered here too, yet the count is 1; the next row sends a move under the
         // same cover and gets 0.
         s.scroll(50, 50, zuda::mouse::ScrollDelta::Pixels{geometry::px(0), geometry::px(-10)});
       },
       Cover::AllButWheel, 1},
      {"move under a box that lets only the wheel through",
       [&](Div& box, int& n) { box.interactivity().on_mouse_move(count(n)); },
       [](PointerScenario& s) { s.move_to(50, 50); }, Cover::AllButWheel, 0},
      {"wheel outside", [&](Div& box, int& n) { box.interactivity().on_scroll_wheel(count(n)); },
       [](PointerScenario& s) {
         // (300, 300) is within the 800 × 600 root but past the target's edge at 110, so the
         // window gets the event while the target is not hovered.
         s.scroll(300, 300, zuda::mouse::ScrollDelta::Pixels{geometry::px(0), geometry::px(-10)});
       },
       Cover::None, 0},
  };
  for (const Row& row : rows) {
    // Declared before the scenario, so it is destroyed after it and the listeners never hold a
    // dangling reference. Each row starts again from zero.
    int runs = 0;
    PointerScenario scenario([&](Window&, App&) {
      // The target is made inside the builder because it is moved into the tree; another draw
      // needs a new one with its listener attached again.
      Div target = zuda::testing::box_at(10, 10, 100, 100);
      row.listen(target, runs);
      Div window_box = zuda::testing::box_at(0, 0, 800, 600).child(std::move(target));
      if (row.cover == Cover::Blocking) {
        // Added after the target, so it lies on top. Its span of 0 to 200 takes in the whole
        // target, and with it the point (50, 50).
        Div cover = zuda::testing::box_at(0, 0, 200, 200);
        cover.interactivity().occlude_mouse();
        window_box = std::move(window_box).child(std::move(cover));
      } else if (row.cover == Cover::AllButWheel) {
        window_box = std::move(window_box).child(wheel_through_cover());
      }
      return window_box;
    });
    row.act(scenario);
    EXPECT_EQ(runs, row.runs) << row.name;
  }
}

TEST(ComponentDefaults, MaskAndBackdropHook) {
  EXPECT_EQ(text_input::default_mask(""), "");
  // "é" takes two bytes in UTF-8, so one character gives two asterisks, as many as "ab". The mask
  // is thus as long in bytes as the text it hides.
  EXPECT_EQ(text_input::default_mask("é"), "**") << "one per byte";
  EXPECT_EQ(text_input::default_mask("ab"), "**");

  zuda::testing::PointerScenario scenario([](Window&, App&) { return zuda::testing::box_at(0, 0, 10, 10); });
  const bool unchanged = scenario.update([](Window& window, App& app) {
    Div given = zuda::testing::box_at(0, 0, 33, 5);
    // Copied before the box is moved into the hook, since `given` can no longer be relied on
    // afterwards.
    const zuda::style::StyleRefinement before = given.style();
    Div back = popper::PopperElements().popper_backdrop_element(std::move(given), window, app);
    // The whole style is compared, so a hook that altered the 33 × 5 size or added a background
    // would be noticed.
    return back.style() == before;
  });
  EXPECT_TRUE(unchanged) << "the default hook returns the box unchanged";
}

}  // namespace
}  // namespace headless::tests
