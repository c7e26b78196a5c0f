/*
 * Drives a test window in steps: input goes in, the dispatcher runs until it parks, and a frame is
 * drawn. The constructor, open(), close_with_escape() and play() go through settle() for the last
 * two, so a test can query the window right after them. Time passes in play() alone.
 */
#include "headless/testing/popper.h"

#include "geometry/pixels.h"
#include "headless/xinit/init.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/window_root.h"
#include "zuda/testing/test_platform.h"

namespace headless::testing {

PopperScenario::PopperScenario(zuda::testing::PointerScenario::Build build, zuda::testing::PointerScenario::Setup setup)
    : pointer_(std::make_shared<zuda::testing::TestPlatform>(), std::move(build),
               zuda::testing::ScenarioRoot::WindowRoot, [setup = std::move(setup)](zuda::app::App& app) {
                 headless::xinit::init(app);
                 if (setup) setup(app);
               }) {
  // The size is set on the window already made, and the settle() after it draws a frame at that
  // size before the test sends input.
  pointer_.native().simulate_resize({geometry::px(800), geometry::px(600)}, 1.0f);
  settle();
}

void PopperScenario::settle() {
  // The queue runs before the frame, so that the frame shows what the deferred work changed.
  pointer_.platform().dispatcher().run_until_parked();
  pointer_.frame();
}

void PopperScenario::open(float x, float y, zuda::mouse::MouseButton button) {
  pointer_.press(x, y, button);
  pointer_.release(x, y, button);
  settle();
}

void PopperScenario::close_with_escape() {
  pointer_.key_down("escape");
  // Lets the key's effects run at the present time, before play() moves the clock.
  settle();
  play(kPastAnimations);
}

void PopperScenario::play(std::chrono::milliseconds duration) {
  // Whole frames only, so the time is rounded up: 200 ms takes 13 steps of 16 ms and moves the
  // clock by 208 ms. A zero duration draws nothing.
  for (std::chrono::milliseconds elapsed{0}; elapsed < duration; elapsed += kFrameInterval) {
    pointer_.platform().dispatcher().advance_clock(kFrameInterval);
    settle();
  }
}

std::size_t PopperScenario::popper_count() {
  return pointer_.update([](zuda::window::Window& window, zuda::app::App& app) {
    return zuda::components::window_root_of(window).read(app).popper_contents().size();
  });
}

std::optional<zuda::focus::FocusId> PopperScenario::focused() {
  return pointer_.update([](zuda::window::Window& window, zuda::app::App&) { return window.focused(); });
}

}  // namespace headless::testing
