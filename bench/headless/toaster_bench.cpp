// The toaster on the headless platform: the cost of one frame while five
// toasts slide in and out over a window of about 1,500 elements, and of
// adding 100 toasts in one update and drawing the frame that follows (five
// of them drawn).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "headless/testing/popper.h"
#include "headless/toaster/toast.h"
#include "headless/toaster/toaster.h"
#include "zuda/element/any_view.h"
#include "zuda/element/any_view_element.h"
#include "zuda/testing/pointer_scenario.h"

namespace {

using headless::toaster::Toast;
using headless::toaster::Toaster;
using zuda::app::App;
using zuda::entity::Context;
using zuda::entity::Entity;
using zuda::window::Window;

// 50 rows of 30 boxes: 1,500 elements below the toasts.
zuda::components::Div busy_window() {
  zuda::components::Div window_box = zuda::testing::box_at(0, 0, 800, 600);
  for (int row = 0; row < 50; ++row) {
    zuda::components::Div line = zuda::testing::sized_box(800, 10);
    line.style().display = xlayout::Display::Flex;
    // The line itself counts as a box, so 29 cells bring a row to 30 and the 50 rows to 1,500.
    for (int column = 0; column < 29; ++column) {
      line.child_(zuda::testing::sized_box(20, 8).bg(color::Hsla{0.5f, 0.5f, 0.5f, 1.0f}));
    }
    window_box.child_(std::move(line));
  }
  return window_box;
}

// A window whose content carries the toaster, when there is one.
struct ToasterWindow {
  // Empty until new_toaster is called; the content closure below looks at it whenever it builds,
  // so it has to be declared first and be initialised before the scenario. The closure holds this
  // object's address, so the object must stay where it was constructed.
  std::optional<Entity<Toaster<Toast>>> toaster;
  headless::testing::PopperScenario scenario{[this](Window&, App&) {
    zuda::components::Div content = busy_window();
    if (toaster) content.child_(zuda::element::AnyView(*toaster));
    return content;
  }};

  void new_toaster() {
    toaster = scenario.update([](Window&, App& app) {
      return headless::toaster::toaster_entity<Toast>(headless::toaster::ToasterPlacement::TopRight, app);
    });
    // The member is assigned only after the update has returned, so this redraw is what brings the
    // new toaster into the window's content.
    scenario.pointer().redraw();
  }

  // `count` 240 × 48 toasts added in one update; they stay until dismissed.
  std::vector<Entity<Toast>> add(int count) {
    std::vector<Entity<Toast>> added = scenario.update([&](Window&, App& app) {
      std::vector<Entity<Toast>> made;
      for (int i = 0; i < count; ++i) {
        Entity<Toast> toast = headless::toaster::toast_entity(app);
        toast.update(app, [](Toast& state, Context<Toast>&) {
          zuda::style::StyleRefinement style;
          style.size.width = geometry::Length(geometry::px(240));
          style.size.height = geometry::Length(geometry::px(48));
          style.background = zuda::style::Background(color::Hsla{0.6f, 0.5f, 0.9f, 1.0f});
          state.set_style_(std::move(style));
        });
        made.push_back(toast);
      }
      // The optional is dereferenced unchecked, so new_toaster must have run before. Creating and
      // stacking the toasts share one update, which leaves the drawing that follows to settle.
      toaster->update(app, [&](Toaster<Toast>& stack, Context<Toaster<Toast>>& cx) {
        for (const Entity<Toast>& toast : made) stack.add_toast_entity(toast, cx);
      });
      return made;
    });
    scenario.settle();
    return added;
  }
};

void BM_ToasterFramesWhileFiveToastsAnimate(benchmark::State& state) {
  ToasterWindow window;
  window.new_toaster();
  std::int64_t frames = 0;
  for (auto _ : state) {
    const std::vector<Entity<Toast>> toasts = window.add(5);
    // Plays the slide in to its end before the toasts are dismissed, so the slide out starts from
    // toasts at rest.
    window.scenario.play(headless::testing::kPastAnimations);
    window.scenario.update([&](Window&, App& app) {
      for (const Entity<Toast>& toast : toasts) {
        toast.update(app, [](Toast&, Context<Toast>& cx) {
          cx.emit(zuda::event::DismissEvent{});
          cx.notify();
        });
      }
    });
    window.scenario.settle();
    window.scenario.play(headless::testing::kPastAnimations);
    // One play counts a frame for each interval plus the one at its start, and there are two
    // plays. If the span were 20 intervals, that would be 21 frames a play and 42 an iteration.
    frames += 2 * (headless::testing::kPastAnimations / headless::testing::kFrameInterval + 1);
  }
  // The rate flag divides the frames by the measured time and the invert flag turns the result
  // over: 84 frames in 0.42 s show as 0.005.
  state.counters["seconds_per_frame"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ToasterFramesWhileFiveToastsAnimate)->Unit(benchmark::kMillisecond);

void BM_ToasterAddsAHundredToastsInOneUpdate(benchmark::State& state) {
  ToasterWindow window;
  for (auto _ : state) {
    // Toasts stay until dismissed, so each iteration gets a fresh toaster, or the stack would grow
    // by 100 every time. Building it is kept out of the measured time.
    state.PauseTiming();
    window.new_toaster();
    state.ResumeTiming();
    window.add(100);
  }
}
BENCHMARK(BM_ToasterAddsAHundredToastsInOneUpdate)->Unit(benchmark::kMillisecond);

}  // namespace
