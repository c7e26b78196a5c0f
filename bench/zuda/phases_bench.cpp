// The element phases of one frame: a window whose root view renders a
// column of 100,000 leaf elements, drawn on the test platform (no GPU).
// Each draw renders the tree, requests every leaf's layout, solves it,
// prepaints and paints every leaf, then clears the frame arena.
//
// - BM_FrameOfLeaves/0: leaves without ids.
// - BM_FrameOfLeaves/1: every leaf with an id of its own (each one pushed
//   in every phase, and a UniqueElementId built for each).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda/app/app.h"
#include "zuda/element/parental.h"
#include "zuda/entity/context.h"
#include "zuda/style/style.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/window/window.h"
#include "window_fixture.h"

namespace {

using zuda::element::ElementId;
using zuda::element::NoState;
using zuda::element::UniqueElementId;
using PixelBounds = geometry::Bounds<geometry::Pixels>;

constexpr std::size_t kLeaves = 100'000;

// The smallest element with a layout node: a 1 × 1 box that draws nothing.
struct Dot {
  using RequestLayoutState = NoState;
  using PrepaintState = NoState;

  std::optional<ElementId> id;

  std::optional<ElementId> element_id() const { return id; }
  zuda::element::LayoutRequest<NoState> request_layout(const UniqueElementId*, zuda::window::Window& window,
                                                       zuda::app::App& app) {
    static const zuda::style::Style style = [] {
      zuda::style::Style dot;
      dot.size = {geometry::px(1), geometry::px(1)};
      return dot;
    }();
    return {window.request_layout(style, std::nullopt, app), {}};
  }
  NoState prepaint(const UniqueElementId*, const PixelBounds&, NoState&, zuda::window::Window&, zuda::app::App&) {
    return {};
  }
  void paint(const UniqueElementId*, const PixelBounds&, NoState&, NoState&, zuda::window::Window&, zuda::app::App&) {}
};

struct LeavesView {
  static constexpr std::string_view type_name = "bench::LeavesView";
  bool with_ids = false;

  zuda::testing::StyledTestElement render(zuda::window::Window&, zuda::entity::Context<LeavesView>&) {
    zuda::style::Style column;
    column.display = zuda::style::Display::Flex;
    column.flex_direction = zuda::style::FlexDirection::Column;
    zuda::testing::StyledTestElement root(column);
    for (std::size_t leaf = 0; leaf < kLeaves; ++leaf) {
      root.child_(Dot{with_ids ? std::optional(ElementId(leaf)) : std::nullopt});
    }
    return root;
  }
};

void BM_FrameOfLeaves(benchmark::State& state) {
  const bool with_ids = state.range(0) != 0;
  zuda_bench::BenchWindow window(
      [with_ids](zuda::window::Window&, zuda::app::App&) { return LeavesView{with_ids}; });
  for (auto _ : state) {
    window.update([](zuda::window::Window& window, zuda::app::App& app) { window.draw(app); });
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kLeaves));
}
BENCHMARK(BM_FrameOfLeaves)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
