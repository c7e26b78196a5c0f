// Reusing a frame's output, and element state, over the test platform.
//
// - BM_FrameReusingSubtree / BM_FrameRebuildingSubtree: a frame whose tree
//   holds one replaying element over 5,000 boxes (a background and a hitbox
//   each); reused, the element replays last frame's records of the boxes,
//   rebuilt, it lays them out, prepaints and paints them again. Each frame
//   ends with the window's draw (finish and swap).
// - BM_ElementStateRequest: one request for an int state the frame already
//   holds.

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/element/any_element.h"
#include "zuda/element/into_element.h"
#include "zuda/entity/context.h"
#include "zuda/testing/replay_test_element.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"

#include "window_fixture.h"

namespace {

using geometry::px;
using zuda::app::App;
using zuda::element::AnyElement;
using zuda::element::ElementId;
using zuda::style::Style;
using zuda::testing::ReplayTestElement;
using zuda::testing::StyledTestElement;
using zuda::window::Window;

using zuda_bench::in_window;

class HitboxHook {
 public:
  void operator()(const zuda::element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>& bounds,
                  Window& window, App&) const {
    window.insert_hitbox(bounds, zuda::hitbox::HitboxBehavior::Normal);
  }
};

// 5,000 boxes of 10 × 10 in rows of 100.
AnyElement boxes() {
  Style grid;
  grid.display = zuda::style::Display::Flex;
  grid.flex_wrap = zuda::style::FlexWrap::Wrap;
  Style cell;
  cell.size = {px(10), px(10)};
  cell.background = color::Hsla{0.6f, 0.5f, 0.5f, 1.0f};
  StyledTestElement root(grid);
  for (int i = 0; i < 5000; ++i) root = std::move(root).child(StyledTestElement(cell).on_prepaint(HitboxHook{}));
  return zuda::element::into_any_element(std::move(root));
}

// One frame: the replaying element over `content`, then the draw.
void draw_frame(bool replay, AnyElement content, Window& window, App& app) {
  Style area;
  area.size = {px(1000), px(500)};
  AnyElement root = zuda::element::into_any_element(ReplayTestElement(ElementId("boxes"), area, replay, std::move(content)));
  (void)root.layout_as_root(geometry::AvailableSpace::definite_size({px(1000), px(500)}), window, app);
  (void)root.prepaint_at({}, window, app);
  root.paint(window, app);
  window.draw(app);
}

void BM_FrameReusingSubtree(benchmark::State& state) {
  in_window([&](Window& window, App& app) {
    draw_frame(false, boxes(), window, app);
    // Replayed, the content is never looked at.
    for (auto _ : state) draw_frame(true, zuda::element::into_any_element(StyledTestElement(Style{})), window, app);
  });
}
BENCHMARK(BM_FrameReusingSubtree)->Unit(benchmark::kMicrosecond);

void BM_FrameRebuildingSubtree(benchmark::State& state) {
  in_window([&](Window& window, App& app) {
    for (auto _ : state) draw_frame(false, boxes(), window, app);
  });
}
BENCHMARK(BM_FrameRebuildingSubtree)->Unit(benchmark::kMicrosecond);

void BM_ElementStateRequest(benchmark::State& state) {
  in_window([&](Window& window, App&) {
    const zuda::element::UniqueElementId id({ElementId("list"), ElementId("row", 7u)});
    std::size_t requests = 0;
    for (auto _ : state) {
      const int seen = window.with_element_state<int>(id, [](std::optional<int> previous, Window&) {
        const int value = previous.value_or(0);
        return std::pair(value, value + 1);
      });
      benchmark::DoNotOptimize(seen);
      // The frame lists every request; a real frame is far shorter.
      if (++requests % 4096 == 0) window.next_frame().accessed_element_states.clear();
    }
  });
}
BENCHMARK(BM_ElementStateRequest);

}  // namespace
