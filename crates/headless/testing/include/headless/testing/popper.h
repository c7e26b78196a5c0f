#pragma once

// PopperScenario: a window for floating content on the headless platform,
// 800 × 600 at scale 1 (50 rem across at 16 px). Its root view is a WindowRoot (the popper layer) around the box the test
// builds at every frame, usually holding one or more PopperRoots with their
// triggers; headless::xinit::init has run, so the backdrop and tooltip globals and
// the key bindings are in place. The pointer, keys and frames are zuda's
// PointerScenario's; the clock is the platform's virtual one, and nothing
// moves it but play().
//
//   PopperScenario scenario([&](Window&, App&) {
//     return box_at(0, 0, 800, 600).child(PopperRoot<DialogContent>("delete")
//         .set_popper_trigger(box_at(100, 40, 80, 24))
//         .on_popper_content([&](Window&, App& app) { return std::optional(dialog); }));
//   });
//   scenario.open(110, 50);           // opened, the entry animations at their start
//   scenario.play(kPastAnimations);   // opened and settled
//   scenario.close_with_escape();     // dismissed, exit played, closed

#include <chrono>
#include <cstddef>
#include <optional>
#include <utility>

#include "zuda/app/app.h"
#include "zuda/components/div.h"
#include "zuda/focus/focus_id.h"
#include "zuda/mouse/mouse_button.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace headless::testing {

// Longer than every entry and exit animation of the library (150 ms).
inline constexpr std::chrono::milliseconds kPastAnimations{200};
// The frame interval play() draws at.
inline constexpr std::chrono::milliseconds kFrameInterval{16};

class PopperScenario {
 public:
  // `setup` runs on the App before the first frame (the globals a styled
  // kit's components read), after the library's start-up.
  explicit PopperScenario(zuda::testing::PointerScenario::Build build,
                          zuda::testing::PointerScenario::Setup setup = nullptr);

  zuda::testing::PointerScenario& pointer() { return pointer_; }

  // A press and release of `button` at (x, y); the deferred work runs and a
  // frame is drawn, as after a click on screen.
  void open(float x, float y, zuda::mouse::MouseButton button = zuda::mouse::MouseButton::Left);
  // "escape" to the focused element, then the exit played out.
  void close_with_escape();
  // Frames every kFrameInterval on the virtual clock for `duration`.
  void play(std::chrono::milliseconds duration);
  // Lets queued work run and draws the frame asked for.
  void settle();

  // The contents in the window root's popper layer.
  std::size_t popper_count();
  std::optional<zuda::focus::FocusId> focused();

  template <typename F>
  auto update(F&& f) {
    return pointer_.update(std::forward<F>(f));
  }

 private:
  zuda::testing::PointerScenario pointer_;
};

}  // namespace headless::testing
