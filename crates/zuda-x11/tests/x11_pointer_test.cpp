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
  std::unique_ptr<zuda::platform::PlatformWindow> window;
  std::vector<PlatformInput> inputs;

  // Runs the platform: `script` once the window is mapped, `after_each`
  // after every event recorded; ends once `count` events have arrived, or
  // when the bound has passed.
  void run(zuda::platform::PlatformWindowBuilder builder, std::size_t count, std::function<void()> script,
           std::function<void()> after_each = [] {}) {
    LinuxPlatform& platform = *fixture.platform;
    std::optional<zuda::future::Task<void>> bound;
    platform.run([&] {
      auto opened = platform.open_window(window_handle(1), builder);
      ASSERT_TRUE(opened) << opened.error().report();
      window = *std::move(opened);
      window->on_request_frame([&, started = false](bool force) mutable {
        if (force && !std::exchange(started, true)) script();
      });
      window->on_input([&](PlatformInput event) {
        inputs.push_back(std::move(event));
        after_each();
        if (inputs.size() == count) platform.quit();
        return zuda::platform::DispatchEventResult{};
      });
      bound.emplace(platform.foreground_executor().spawn(
          [](LinuxPlatform* platform) -> zuda::future::Future<void> {
            co_await platform->background_executor().timer(kXBound);
            ADD_FAILURE() << "the input did not arrive in time";
            platform->quit();
          }(&platform)));
    });
    bound.reset();
    window.reset();
  }
};

zuda::mouse::Position at(float x, float y) { return {geometry::px(x), geometry::px(y)}; }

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
  };
  recording.run(builder, expected.size(), [&] {
    recording.input.move_pointer(50, 40);
    for (unsigned button : {1u, 2u, 3u, 8u, 9u, 4u, 5u, 6u, 7u, 10u}) recording.input.click(button);
    recording.input.press_key("Control_L");
    recording.input.click(1);
    recording.input.release_key("Control_L");
  });
  EXPECT_THAT(recording.inputs, ElementsAreArray(expected));
}

}  // namespace
}  // namespace zuda_x11
