// Opening and closing a dialog over a window of about 1,500 elements on the
// headless platform: the cost of one frame while the entry and exit
// animations run (the backdrop fading, the panel fading and moving), the
// whole window drawn again each frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "headless/dialog/dialog_content.h"
#include "headless/popper/popper_root.h"
#include "headless/testing/popper.h"
#include "zuda/testing/pointer_scenario.h"

namespace {

using headless::dialog::DialogContent;
using zuda::app::App;
using zuda::window::Window;

// 50 rows of 30 boxes: 1,500 elements beside the dialog's root.
zuda::components::Div busy_window() {
  zuda::components::Div window_box = zuda::testing::box_at(0, 0, 800, 600);
  for (int row = 0; row < 50; ++row) {
    zuda::components::Div line = zuda::testing::sized_box(800, 10);
    line.style().display = xlayout::Display::Flex;
    for (int column = 0; column < 29; ++column) {
      line.child_(zuda::testing::sized_box(20, 8).bg(color::Hsla{0.5f, 0.5f, 0.5f, 1.0f}));
    }
    window_box.child_(std::move(line));
  }
  return window_box;
}

void BM_DialogFramesWhileAnimating(benchmark::State& state) {
  headless::testing::PopperScenario scenario([](Window&, App&) {
    return busy_window().child(
        headless::popper::PopperRoot<DialogContent>("dialog")
            .set_popper_anchor(headless::popper::popper_anchor_center())
            .set_popper_trigger(zuda::testing::box_at(10, 10, 50, 20))
            .on_popper_content([](Window&, App& app) {
              auto dialog = headless::dialog::dialog_content_entity(app);
              dialog.update(app, [](DialogContent& content, auto&) {
                content.state_ref_mut()->center_width = geometry::px(400);
                content.on_child_([](Window&, App&) { return zuda::testing::sized_box(300, 200); });
              });
              return std::optional(dialog);
            }));
  });
  std::int64_t frames = 0;
  for (auto _ : state) {
    scenario.open(20, 20);
    scenario.play(headless::testing::kPastAnimations);
    scenario.close_with_escape();
    frames += 2 * (headless::testing::kPastAnimations / headless::testing::kFrameInterval + 1);
  }
  state.counters["seconds_per_frame"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DialogFramesWhileAnimating)->Unit(benchmark::kMillisecond);

}  // namespace
