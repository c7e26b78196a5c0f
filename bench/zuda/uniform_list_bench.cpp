// A uniform list of 100,000 rows, 30 px each, in an 800 × 600 list: about
// 21 rows on screen, each a box with an id, a label and four cells, as a
// grid's body has.
//
// - BM_ScrollUniformListOfRows: one wheel event of 45 px over the list, then
//   the frame it asks for (layout, prepaint and paint of the window): the
//   list measures its first row, renders the visible ones, lays each out and
//   places it. The wheel turns back at either end, so every frame scrolls.
//   The budget it is set against: a frame of 8 ms while the user scrolls.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "xstd/range.h"
#include "zuda/app/app.h"
#include "zuda/components/div.h"
#include "zuda/components/scroll_handle.h"
#include "zuda/components/uniform_list.h"
#include "zuda/entity/context.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/mouse/scroll_delta.h"
#include "zuda/window/window.h"
#include "window_fixture.h"

namespace {

using geometry::Length;
using geometry::px;
using zuda::app::App;
using zuda::components::Div;
using zuda::window::Window;

constexpr std::size_t kListRows = 100'000;
constexpr float kRowHeight = 30;
constexpr float kWheelStep = 45;

constexpr color::Hsla kRowCell{0.55f, 0.4f, 0.6f, 1.0f};

Div list_row(std::size_t ix) {
  Div row;
  row.interactivity().element_id = zuda::element::ElementId("Row", ix);
  row.style().display = zuda::style::Display::Flex;
  row.style().size.height = Length(px(kRowHeight));
  row.child_(xstd::SharedString(fmt::format("Row {}", ix)));
  for (int column = 0; column < 4; ++column) {
    Div cell;
    cell.style().size.width = Length(px(120));
    cell.style().size.height = Length(px(24));
    cell.style().background = kRowCell;
    row.child_(std::move(cell));
  }
  return row;
}

struct RowsView {
  static constexpr std::string_view type_name = "bench::RowsView";
  zuda::components::ScrollHandle handle;

  Div render(Window&, zuda::entity::Context<RowsView>&) {
    zuda::components::UniformList list =
        zuda::components::uniform_list("rows", kListRows, [](xstd::Range range, Window&, App&) {
          std::vector<Div> rows;
          rows.reserve(range.size());
          for (std::size_t ix = range.start; ix < range.end; ++ix) rows.push_back(list_row(ix));
          return rows;
        });
    list.style().size.width = Length(px(800));
    list.style().size.height = Length(px(600));
    return Div().child(std::move(list).track_scroll(handle));
  }
};

void BM_ScrollUniformListOfRows(benchmark::State& state) {
  const zuda::components::ScrollHandle handle;
  zuda_bench::BenchWindow bench([handle](Window&, App&) { return RowsView{handle}; });
  bench.update([&](Window& window, App& app) {
    window.refresh();
    window.draw(app);
    float direction = -1;  // down the list first
    for (auto _ : state) {
      const float offset = handle.offset().y.value;
      if (offset >= 0) direction = -1;
      if (offset <= -handle.max_offset().height.value) direction = 1;
      const zuda::mouse::ScrollWheelEvent wheel{.position = {px(400), px(300)},
                                                .delta = zuda::mouse::ScrollDelta::Pixels{px(0), px(direction * kWheelStep)},
                                                .modifiers = {},
                                                .touch_phase = zuda::mouse::TouchPhase::Moved};
      benchmark::DoNotOptimize(window.dispatch_event(wheel, app));
      window.refresh();
      window.draw(app);
    }
  });
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScrollUniformListOfRows)->Unit(benchmark::kMicrosecond);

}  // namespace
