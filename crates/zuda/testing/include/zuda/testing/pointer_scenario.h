#pragma once

// PointerScenario: a window on the test platform whose root view renders a
// box the test builds, driven by the pointer and keys through its native
// window (TestWindow::simulate_input), as a user would:
//
//   int clicks = 0;
//   zuda::testing::PointerScenario scenario([&](Window&, App&) {
//     return box_at(0, 0, 400, 300).child(
//         box_at(10, 10, 50, 20).stateful("ok").on_click([&](auto&&...) { ++clicks; }));
//   });
//   scenario.click(20, 20);
//   EXPECT_EQ(clicks, 1);
//
// Every event is followed by the frame the display would ask for next (drawn
// only when something changed), so the next event meets what this one
// changed, as it does on screen. The window is 800 × 600 at scale 1 and
// draws its first frame when it opens. Positions are window coordinates.
// With ScenarioRoot::WindowRoot the box is drawn inside a
// components::WindowRoot, which floating content needs (its popper layer).
// A setup step, when given, runs on the App before the window opens (the
// globals the first frame reads).
//
// An element with an id can be found, clicked and hovered by its id path
// (element_locator.h): `scenario.click_element({"dialog", "ok"})` presses
// and releases at its centre; an id no element or several carry fails the
// test and sends nothing.
// Main thread only; call from the test body, outside any update.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/element_id.h"
#include "zuda/keyboard/modifiers.h"
#include "zuda/mouse/mouse_button.h"
#include "zuda/mouse/scroll_delta.h"
#include "zuda/platform/platform_input.h"
#include "zuda/testing/element_locator.h"
#include "zuda/testing/test_platform.h"
#include "zuda/testing/test_window.h"
#include "zuda/window/window.h"

namespace zuda::testing {

// A box `width` × `height` pixels, placed absolutely at (`x`, `y`) in its parent.
components::Div box_at(float x, float y, float width, float height);
// A box `width` × `height` pixels in the flow.
components::Div sized_box(float width, float height);

// What the window's root view is: the box's view itself, or a WindowRoot
// around it.
enum class ScenarioRoot : std::uint8_t { View, WindowRoot };

class PointerScenario {
 public:
  using Build = std::function<components::Div(window::Window& window, app::App& app)>;
  using Setup = std::function<void(app::App& app)>;
  using Position = geometry::Point<geometry::Pixels>;
  using IdPath = testing::IdPath;

  // Opens the window; its root view renders `build`'s box in every frame.
  explicit PointerScenario(Build build);
  // The same on `platform`, which the test prepared (a real text system),
  // with `setup` run on the App first.
  PointerScenario(std::shared_ptr<TestPlatform> platform, Build build, ScenarioRoot root = ScenarioRoot::View,
                  Setup setup = {});
  // The window in an application the test runs itself (`cell`, over
  // `platform`): one on a real main loop, whose database and runtime work
  // the test waits for.
  PointerScenario(std::shared_ptr<TestPlatform> platform, std::shared_ptr<app::AppCell> cell, Build build,
                  ScenarioRoot root = ScenarioRoot::View);
  ~PointerScenario();
  PointerScenario(const PointerScenario&) = delete;
  PointerScenario& operator=(const PointerScenario&) = delete;

  // ---- The pointer (each event followed by a frame) ----
  platform::DispatchEventResult move_to(float x, float y, std::optional<mouse::MouseButton> pressed = std::nullopt);
  platform::DispatchEventResult press(float x, float y, mouse::MouseButton button = mouse::MouseButton::Left,
                                     keyboard::Modifiers modifiers = {});
  platform::DispatchEventResult release(float x, float y, mouse::MouseButton button = mouse::MouseButton::Left);
  // A press and its release at one place.
  void click(float x, float y, mouse::MouseButton button = mouse::MouseButton::Left);
  platform::DispatchEventResult scroll(float x, float y, mouse::ScrollDelta delta);
  // A left press at `from`, `steps` moves in equal parts to `to` with the
  // button held, the release at `to`.
  void drag(Position from, Position to, std::size_t steps = 4);

  // ---- The pointer on an element found by its id path ----
  // Its bounds in the last drawn frame (window coordinates).
  std::optional<geometry::Bounds<geometry::Pixels>> element_bounds(IdPath ids);
  // A move to its centre; a press and release there.
  void hover_element(IdPath ids);
  void click_element(IdPath ids, mouse::MouseButton button = mouse::MouseButton::Left);

  // ---- Keys, written as keystroke text ("enter", "shift-enter") ----
  platform::DispatchEventResult key_down(std::string_view keystroke);
  platform::DispatchEventResult key_up(std::string_view keystroke);

  // ---- Frames ----
  // The frame the display asks for: drawn when something changed.
  void frame();
  // A full redraw now.
  void redraw();

  // ---- Reaching in ----
  // `f(Window&, App&)` in one update of the window; returns what f returns.
  template <typename F>
  auto update(F&& f) {
    return *cell_->borrow_mut()->update_window(handle_, std::forward<F>(f));
  }
  TestWindow& native() const;
  TestPlatform& platform() const { return *platform_; }
  windowing::AnyWindowHandle handle() const { return handle_; }

 private:
  // The event, then the next frame.
  platform::DispatchEventResult send(platform::PlatformInput input);
  // The window over the build's box, after `setup`.
  windowing::AnyWindowHandle open_window(ScenarioRoot root, const Setup& setup);

  std::shared_ptr<TestPlatform> platform_;
  std::shared_ptr<app::AppCell> cell_;
  std::shared_ptr<Build> build_;
  windowing::AnyWindowHandle handle_;
};

}  // namespace zuda::testing
