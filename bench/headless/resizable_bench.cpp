/*
 * Measures how fast a resizable panel group handles pointer moves: a render closure supplies the
 * group to a pointer scenario, and the timed loop drags one of its boundaries back and forth.
 */
#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>

#include "geometry/pixels.h"
#include "headless/resizable/resizable.h"
#include "headless/resizable/resizable_group.h"
#include "zuda/app/app_templates.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace {

using geometry::px;
using headless::resizable::ResizableGroup;

constexpr std::size_t kPanels = 5;
constexpr std::size_t kDragMoves = 1000;

// Five panels across 1,000 px; each iteration drags the boundary after the
// second panel 300 px right in 1,000 moves, each followed by its frame, and
// the next drags it back.
void BM_ResizeDragAcrossFivePanels(benchmark::State& state) {
  std::optional<zuda::entity::Entity<ResizableGroup>> group;
  zuda::testing::PointerScenario scenario([&](zuda::window::Window&, zuda::app::App& app) {
    // Created on the first run, when an app is at hand, and kept outside the closure so that later
    // runs reuse the same entity.
    if (!group) {
      group = app.new_entity<ResizableGroup>(
          [](zuda::entity::Context<ResizableGroup>& cx) { return ResizableGroup("group", cx); });
    }
    group->update(app, [](ResizableGroup& owner, zuda::entity::Context<ResizableGroup>&) {
      for (std::size_t ix = 0; ix < kPanels; ++ix) owner.child_(headless::resizable::resizable().set_min(px(40)));
    });
    return zuda::testing::box_at(0, 0, 1000, 100).child(*group);
  });

  bool rightwards = true;
  for (auto _ : state) {
    // With equal panels of 200 px the second one ends at 400. At 700 the three panels to its right
    // still share 300 px, above their combined minimum of 120.
    const float from = rightwards ? 400 : 700;
    const float to = rightwards ? 700 : 400;
    scenario.drag({px(from), px(50)}, {px(to), px(50)}, kDragMoves);
    // The next press must land where this drag left the boundary.
    rightwards = !rightwards;
  }
  state.counters["moves_per_second"] = benchmark::Counter(static_cast<double>(state.iterations() * kDragMoves),
                                                          benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResizeDragAcrossFivePanels)->Unit(benchmark::kMillisecond);

}  // namespace
