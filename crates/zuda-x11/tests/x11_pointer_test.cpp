/*
 * Sends synthetic pointer and key input through the X server to a real window and checks the
 * events the window hands to its input callback. Each test fills in the hooks of a recording, then
 * runs the platform with a script that produces the input and a condition that ends the run.
 * Events are appended to one list in order of arrival, and the expectations are mostly checked
 * against that list after the run. Input that depends on earlier events is sent from the hooks, so
 * nothing has to sleep or guess at timing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "x11_platform_support.h"
#include "zuda/executor/background_executor.h"
#include "zuda_x11/testing/xtest_input.h"

namespace zuda_x11 {
namespace {

using ::testing::ElementsAreArray;
using zuda::mouse::MouseButton;
using zuda::mouse::MouseDownEvent;
using zuda::mouse::MouseMoveEvent;
using zuda::mouse::MouseUpEvent;
using zuda::mouse::ScrollWheelEvent;
using zuda::platform::PlatformInput;

// A window at the top left of a bare server (no window manager, so the
// window is where it asked to be) and the input it receives.
struct InputRecording {
  PlatformFixture fixture;
  testing::XTestInput input;
  // A second connection, so that focus changes reach the window from outside, as another client's
  // would.
  std::unique_ptr<XConnection> probe = open_test_connection();
  // Declared after the fixture, so it is destroyed before the platform it was opened on.
  std::unique_ptr<zuda::platform::PlatformWindow> window;
  std::vector<PlatformInput> inputs;
  // Called after each event recorded, and with each active status.
  std::function<void(const PlatformInput&)> after_each = [](const PlatformInput&) {};
  std::function<void(bool)> on_active = [](bool) {};

  // Runs the platform: `script` once the window is mapped; ends once `done`
  // holds after an event, or when the bound has passed.
  void run(zuda::platform::PlatformWindowBuilder builder, std::function<bool()> done, std::function<void()> script) {
    LinuxPlatform& platform = *fixture.platform;
    std::optional<zuda::future::Task<void>> bound;
    platform.run([&] {
      auto opened = platform.open_window(window_handle(1), builder);
      ASSERT_TRUE(opened) << opened.error().report();
      window = *std::move(opened);
      window->on_request_frame([&, started = false](bool force) mutable {
        // The first forced frame marks the window as ready. The test of force comes first, so an
        // unforced frame does not use up the single start.
        if (force && !std::exchange(started, true)) script();
      });
      window->on_active_status_change([&](bool active) { on_active(active); });
      window->on_input([&](PlatformInput event) {
        // Recorded before the hooks run, so both after_each and done may read inputs.back(). done
        // comes last and sees what after_each changed, such as a window it closed.
        inputs.push_back(std::move(event));
        after_each(inputs.back());
        if (done()) platform.quit();
        return zuda::platform::DispatchEventResult{};
      });
      bound.emplace(quit_at_the_bound(platform));
    });
    // Dropping the task calls off its timeout, which would otherwise fail the test; the window
    // then goes while the platform still exists.
    bound.reset();
    window.reset();
  }
  void run(zuda::platform::PlatformWindowBuilder builder, std::size_t count, std::function<void()> script) {
    // Equality is enough because done is asked after each single event, so the size cannot step
    // over the count.
    run(std::move(builder), [this, count] { return inputs.size() == count; }, std::move(script));
  }

  // Stands in for the window manager, which would normally give the focus. Needs an open window.
  void focus_window() {
    xcb_set_input_focus(probe->xcb(), XCB_INPUT_FOCUS_POINTER_ROOT, x11(window).id(), XCB_CURRENT_TIME);
    // XCB buffers requests; without the flush the focus change could stay in this process.
    xcb_flush(probe->xcb());
  }

  // Copies the events of one type, in order of arrival; the result stays valid while more input is
  // recorded.
  template <typename Event>
  std::vector<Event> all_of() const {
    std::vector<Event> found;
    for (const PlatformInput& each : inputs) {
      if (const auto* event = std::get_if<Event>(&each)) found.push_back(*event);
    }
    return found;
  }
};

zuda::mouse::Position at(float x, float y) { return {geometry::px(x), geometry::px(y)}; }

// These helpers build expected events at 50, 40, where the scripts put the pointer, with a click
// count of 1.
PlatformInput down(MouseButton button, zuda::keyboard::Modifiers modifiers = {}, bool first_mouse = false) {
  return MouseDownEvent{button, at(50, 40), modifiers, 1, first_mouse};
}

PlatformInput up(MouseButton button, zuda::keyboard::Modifiers modifiers = {}) {
  return MouseUpEvent{button, at(50, 40), modifiers, 1};
}

PlatformInput wheel(float x, float y) {
  return ScrollWheelEvent{at(50, 40), zuda::mouse::ScrollDelta::Lines{x, y}, {}, zuda::mouse::TouchPhase::Moved};
}

TEST(X11Pointer, ButtonsAndWheelClicksBecomeTheirEvents) {
  InputRecording recording;
  // Not focused, so left presses activate it (first_mouse).
  auto builder = window_at(0, 0, 200, 100);
  // Nothing in this test gives the window the focus later, so the control-click at the end is
  // still a first_mouse press.
  builder.is_focused = false;
  const std::vector<PlatformInput> expected = {
      MouseMoveEvent{at(50, 40), std::nullopt, {}},
      down(MouseButton::Left, {}, true),
      up(MouseButton::Left),
      down(MouseButton::Middle),
      up(MouseButton::Middle),
      down(MouseButton::Right),
      up(MouseButton::Right),
      down(MouseButton::Back),
      up(MouseButton::Back),
      down(MouseButton::Forward),
      up(MouseButton::Forward),
      wheel(0, 1),  // up
      wheel(0, -1),
      wheel(1, 0),  // left
      wheel(-1, 0),
      // Button 10 gives nothing; a control-click stays a left click.
      down(MouseButton::Left, {.control = true}, true),
      up(MouseButton::Left, {.control = true}),
      // Leaving the window.
      zuda::mouse::MouseExitEvent{at(500, 300), std::nullopt, {}},
  };
  recording.run(builder, expected.size(), [&] {
    recording.input.move_pointer(50, 40);
    // The order matches the expected list: 1, 2, 3, 8 and 9 are buttons, 4 to 7 the wheel. An
    // event from button 10 would take a place in the list, so the run would end before the exit
    // event and the comparison fail.
    for (unsigned button : {1u, 2u, 3u, 8u, 9u, 4u, 5u, 6u, 7u, 10u}) recording.input.click(button);
    recording.input.press_key("Control_L");
    recording.input.click(1);
    recording.input.release_key("Control_L");
    recording.input.move_pointer(500, 300);
  });
  EXPECT_THAT(recording.inputs, ElementsAreArray(expected));
}

TEST(X11Pointer, PressesCountAsClicksOfOneButtonCloseTogetherAndReleasesCarryTheirCount) {
  InputRecording recording;
  // Clicks wait for the window to be active, so that no left press here carries first_mouse.
  recording.on_active = [&](bool active) {
    if (!active) return;
    recording.input.move_pointer(50, 40);
    for (int i = 0; i < 3; ++i) recording.input.click(1);
    recording.input.move_pointer(60, 40);  // too far for a fourth click
    recording.input.click(1);
    recording.input.click(3);  // another button starts again
  };
  // Three clicks at 50, 40, one at 60, 40 and one of the right button make five releases. The
  // script is empty because on_active sends the input.
  recording.run(window_at(0, 0, 200, 100), [&] { return recording.all_of<MouseUpEvent>().size() == 5; }, [] {});
  const auto counts = [](const auto& events) {
    std::vector<std::size_t> counts;
    for (const auto& event : events) counts.push_back(event.click_count);
    return counts;
  };
  EXPECT_THAT(counts(recording.all_of<MouseDownEvent>()), ::testing::ElementsAre(1, 2, 3, 1, 1));
  // A release repeats the count of its press, so both lists read 1, 2, 3, 1, 1.
  EXPECT_THAT(counts(recording.all_of<MouseUpEvent>()), ::testing::ElementsAre(1, 2, 3, 1, 1));
  for (const MouseDownEvent& down : recording.all_of<MouseDownEvent>()) EXPECT_FALSE(down.first_mouse);
}

TEST(X11Pointer, OnlyTheLeftPressThatFindsTheWindowInactiveCarriesFirstMouse) {
  InputRecording recording;
  auto builder = window_at(0, 0, 200, 100);
  builder.is_focused = false;
  // The third click is sent once the window reports itself active, so it cannot be taken for a
  // press on an inactive window.
  recording.on_active = [&](bool active) {
    if (active) recording.input.click(1);
  };
  recording.run(builder, [&] { return recording.all_of<MouseUpEvent>().size() == 3; }, [&] {
    recording.input.move_pointer(50, 40);
    // The right press comes first, to show that it neither carries first_mouse nor uses it up for
    // the left press after it.
    recording.input.click(3);
    recording.input.click(1);
    recording.focus_window();
  });
  std::vector<std::pair<MouseButton, bool>> first_mouse;
  for (const MouseDownEvent& down : recording.all_of<MouseDownEvent>()) first_mouse.emplace_back(down.button, down.first_mouse);
  EXPECT_THAT(first_mouse, ::testing::ElementsAre(std::pair{MouseButton::Right, false},
                                                  std::pair{MouseButton::Left, true},
                                                  std::pair{MouseButton::Left, false}));
}

TEST(X11Pointer, AHeldMoveRepeatsWhileThePointerRestsAndStopsAtTheRelease) {
  InputRecording recording;
  const MouseMoveEvent held{at(60, 40), MouseButton::Left, {}};
  recording.after_each = [&](const PlatformInput& event) {
    const auto moves = recording.all_of<MouseMoveEvent>();
    // One real move to 60, 40 is sent, so the second and third must be repeats. The count equals 3
    // for a single event, so the release is sent once even if more repeats follow.
    if (event == PlatformInput(held) && std::ranges::count(moves, held) == 3) {
      recording.input.release_button(1);
      recording.input.move_pointer(70, 40);
    }
  };
  recording.run(window_at(0, 0, 200, 100),
                [&] { return recording.inputs.back() == PlatformInput(MouseMoveEvent{at(70, 40), std::nullopt, {}}); },
                [&] {
                  recording.input.move_pointer(50, 40);
                  recording.input.press_button(1);
                  recording.input.move_pointer(60, 40);
                });
  const auto release = std::ranges::find_if(
      recording.inputs, [](const PlatformInput& event) { return std::holds_alternative<MouseUpEvent>(event); });
  ASSERT_NE(release, recording.inputs.end());
  const std::vector<PlatformInput> before(recording.inputs.begin(), release);
  // At least 3, not exactly: further repeats may arrive before the release does.
  EXPECT_GE(std::ranges::count(before, PlatformInput(held)), 3) << "the move and its repeats";
  EXPECT_EQ(before.back(), PlatformInput(held));
  // A repeat that outlived the release would show up here beside the last move, which holds no
  // button.
  EXPECT_THAT(std::vector<PlatformInput>(release + 1, recording.inputs.end()),
              ElementsAreArray({PlatformInput(MouseMoveEvent{at(70, 40), std::nullopt, {}})}));
  EXPECT_THAT(recording.all_of<zuda::keyboard::ModifiersChangedEvent>(), ::testing::IsEmpty())
      << "pressing and releasing a button changes no modifier";
}

TEST(X11Pointer, ABurstOfDragMovesEndsWhereThePointerStopped) {
  InputRecording recording;
  constexpr int kBurst = 10'000;
  recording.run(window_at(0, 0, 200, 100),
                [&] { return std::holds_alternative<MouseUpEvent>(recording.inputs.back()); },
                [&] {
                  recording.input.move_pointer(20, 20);
                  recording.input.press_button(1);
                  // Stays inside the 200 x 100 window: x runs from 20 to 169 and y from 20 to 89.
                  // The last step, i = 9999, lands on 119, 79, so a stale end position cannot pass
                  // for 123, 45.
                  for (int i = 0; i < kBurst; ++i) recording.input.move_pointer(20 + i % 150, 20 + i % 70);
                  recording.input.move_pointer(123, 45);
                  recording.input.release_button(1);
                });
  // The number of moves is left open, since a burst may be merged; the last one must have the
  // final position and still hold the button.
  const auto moves = recording.all_of<MouseMoveEvent>();
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back(), (MouseMoveEvent{at(123, 45), MouseButton::Left, {}}));
  EXPECT_EQ(recording.all_of<MouseUpEvent>().back().position, at(123, 45));
}

TEST(X11Pointer, EveryWheelClickOfABurstCountsOneLine) {
  InputRecording recording;
  constexpr int kBurst = 10'000;
  float lines = 0;
  recording.after_each = [&](const PlatformInput& event) {
    if (const auto* scroll = std::get_if<ScrollWheelEvent>(&event)) lines += scroll->delta.lines()->y;
  };
  // With >= a surplus line still ends the run, and the exact comparison below then reports it. A
  // float holds whole numbers up to 10,000 exactly.
  recording.run(window_at(0, 0, 200, 100), [&] { return lines >= kBurst; }, [&] {
    recording.input.move_pointer(50, 40);
    for (int i = 0; i < kBurst; ++i) recording.input.click(4);
  });
  EXPECT_EQ(lines, static_cast<float>(kBurst));
  // One event per click as well: a merged event of several lines would give the right sum but too
  // few events.
  EXPECT_EQ(recording.all_of<ScrollWheelEvent>().size(), static_cast<std::size_t>(kBurst));
}

TEST(X11Pointer, TheApplicationMayCloseTheWindowWhileItHandlesAPress) {
  InputRecording recording;
  recording.after_each = [&](const PlatformInput& event) {
    // Destroys the window from inside its own input callback. done then finds the pointer null and
    // quits the platform.
    if (std::holds_alternative<MouseDownEvent>(event)) recording.window.reset();
  };
  recording.run(window_at(0, 0, 200, 100), [&] { return recording.window == nullptr; }, [&] {
    recording.input.move_pointer(50, 40);
    recording.input.click(1);
  });
  EXPECT_EQ(recording.all_of<MouseDownEvent>().size(), 1u);
  // The click's release was sent too, but its window is gone, so it must not be delivered.
  EXPECT_TRUE(recording.all_of<MouseUpEvent>().empty());
}

// A key binding that closes the window (the usual way out) ends the key's
// handling there: nothing of the window is touched after.
TEST(X11Input, TheApplicationMayCloseTheWindowWhileItHandlesAKey) {
  InputRecording recording;
  recording.after_each = [&](const PlatformInput& event) {
    if (std::holds_alternative<zuda::keyboard::KeyDownEvent>(event)) recording.window.reset();
  };
  recording.run(window_at(0, 0, 200, 100), [&] { return recording.window == nullptr; }, [&] {
    // Key events follow the input focus, so it is set before the key is typed.
    recording.focus_window();
    recording.input.type_key("a");
  });
  EXPECT_EQ(recording.all_of<zuda::keyboard::KeyDownEvent>().size(), 1u);
  EXPECT_TRUE(recording.all_of<zuda::keyboard::KeyUpEvent>().empty());
}

}  // namespace
}  // namespace zuda_x11
