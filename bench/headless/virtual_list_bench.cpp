/*
 * Scrolls a very long horizontal list by one wheel step per iteration and reports how much of it
 * is built for each frame. The scenario's closure makes the list anew whenever it draws, while the
 * sizes and the scroll handle live outside it and carry over. The item builder adds to two
 * counters that the loop later divides by its own frame count.
 */
#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "geometry/axis.h"
#include "geometry/pixels.h"
#include "geometry/size.h"
#include "headless/virtual_list/virtual_list.h"
#include "zuda/components/scroll_handle.h"
#include "zuda/mouse/scroll_delta.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/window/window.h"

namespace {

using geometry::Pixels;
using geometry::px;

// Kept below 2^24 px in total width (12,000,000), so the float arithmetic on the list's end is
// exact.
constexpr std::size_t kItems = 100'000;
constexpr float kItemWidth = 120;
constexpr float kWheelStep = 40;

// A horizontal list of 100,000 items, 120 px each, across an 800 × 40 viewport,
// scrolled one wheel step per frame; at the end it starts over.
void BM_VirtualListWheelStepPerFrame(benchmark::State& state) {
  // Made once and shared by pointer, so a new list in each frame does not need 100,000 sizes built
  // again.
  const auto sizes = std::make_shared<const std::vector<geometry::Size<Pixels>>>(
      kItems, geometry::Size<Pixels>{px(kItemWidth), px(30)});
  zuda::components::ScrollHandle handle;
  std::size_t builder_calls = 0;
  std::size_t items_built = 0;
  zuda::testing::PointerScenario scenario([&](zuda::window::Window&, zuda::app::App&) {
    headless::virtual_list::VirtualList list = headless::virtual_list::virtual_list(
        zuda::element::ElementId("list"), geometry::Axis::Horizontal, sizes,
        [&](xstd::Range range, zuda::window::Window&, zuda::app::App&) {
          ++builder_calls;
          items_built += range.size();
          std::vector<zuda::testing::StyledTestElement> items;
          zuda::style::Style style;
          style.size.width = px(kItemWidth);
          style.size.height = px(30);
          for (std::size_t ix = range.start; ix < range.end; ++ix) items.emplace_back(style);
          return items;
        });
    list.style().size.width = geometry::Length(px(800));
    list.style().size.height = geometry::Length(px(40));
    return zuda::testing::box_at(0, 0, 800, 40).child(std::move(list).track_scroll(handle));
  });

  // Drops what was counted before the first measured step.
  builder_calls = 0;
  items_built = 0;
  std::size_t frames = 0;
  for (auto _ : state) {
    // The offset grows more negative to the right. The end is at -(120 × 100,000 - 800) =
    // -11,999,200 px, which is 299,980 steps of 40 px from the start.
    if (handle.offset().x.value <= -(kItemWidth * static_cast<float>(kItems) - 800.0f)) {
      handle.set_offset({px(0), px(0)});
    }
    scenario.scroll(400, 20, zuda::mouse::ScrollDelta::Pixels{px(-kWheelStep), px(0)});
    ++frames;
  }
  // At 120 px an item, seven or eight items overlap the 800 px viewport, which is the figure to
  // hold the items built against.
  state.counters["builder_calls_per_frame"] = static_cast<double>(builder_calls) / static_cast<double>(frames);
  state.counters["items_built_per_frame"] = static_cast<double>(items_built) / static_cast<double>(frames);
}
BENCHMARK(BM_VirtualListWheelStepPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
