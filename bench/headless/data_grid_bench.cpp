#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "geometry/pixels.h"
#include "headless/data_grid/column.h"
#include "headless/data_grid/data_grid.h"
#include "zuda/app/app_templates.h"
#include "zuda/mouse/mouse_button.h"
#include "zuda/mouse/scroll_delta.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace {

using geometry::px;
using headless::data_grid::Column;
using headless::data_grid::DataGrid;
using zuda::app::App;
using zuda::components::Div;
using zuda::window::Window;

constexpr std::size_t kRows = 10'000;
constexpr std::size_t kColumns = 12;  // the first two pinned
constexpr float kColumnWidth = 120;
constexpr float kWheelStep = 40;
constexpr double kFrameBudgetMs = 8.0;

// An 800 × 600 grid of 10,000 rows and 12 columns 120 px wide (two pinned,
// all resizable) at the window's origin; each cell shows a sized box.
class GridPage {
 public:
  GridPage()
      : scenario([this](Window&, App& app) {
          if (!grid) create(app);
          return zuda::testing::box_at(0, 0, 800, 600).child(*grid);
        }) {}

  headless::data_grid::SharedDataGridState state() {
    return scenario.update([&](Window&, App& app) { return grid->read(app).state(); });
  }

  std::optional<zuda::entity::Entity<DataGrid>> grid;
  zuda::testing::PointerScenario scenario;

 private:
  void create(App& app) {
    grid = headless::data_grid::data_grid_entity(app);
    grid->update(app, [&](DataGrid& grid, zuda::entity::Context<DataGrid>&) {
      zuda::model::VecEntity<Column> columns = grid.state()->borrow()->columns;
      for (std::size_t i = 0; i < kColumns; ++i) {
        Column column = Column(xstd::SharedString("c" + std::to_string(i)), xstd::SharedString("Column"))
                            .set_width(px(kColumnWidth))
                            .set_resizable(true);
        column.is_pinned = i < 2;
        columns.add_entity_object(std::move(column), app);
      }
      grid.on_row_count_([](App&) { return kRows; });
      grid.on_render_cell_([](Div cell, std::size_t, const Column&, Window&, App&) -> std::optional<Div> {
        return std::move(cell).child(zuda::testing::sized_box(60, 16));
      });
    });
  }
};

double percentile_ms(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0.0;
  std::sort(samples.begin(), samples.end());
  const auto at = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1));
  return samples[at];
}

// One wheel step per frame over the body: vertical (arg 0) or sideways
// (arg 1); at the end of the range it starts over. Reports the frame's p99
// against the 8 ms budget.
void BM_DataGridWheelStepPerFrame(benchmark::State& state) {
  const bool sideways = state.range(0) == 1;
  GridPage page;
  const headless::data_grid::SharedDataGridState grid_state = page.state();
  std::vector<double> frame_ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    page.scenario.scroll(400, 300,
                         zuda::mouse::ScrollDelta::Pixels{px(sideways ? -kWheelStep : 0), px(sideways ? 0 : -kWheelStep)});
    frame_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());

    state.PauseTiming();
    auto grid = grid_state->borrow_mut();
    if (sideways && grid->horizontal_scroll_handle.offset().x.value <= -(kColumnWidth * 10 - 560.0f)) {
      grid->horizontal_scroll_handle.set_offset({px(0), px(0)});
    }
    zuda::components::ScrollHandle rows = grid->vertical_scroll_handle.scroll_handle();
    if (!sideways && rows.offset().y.value <= -(32.0f * kRows - 600.0f)) rows.set_offset({px(0), px(0)});
    state.ResumeTiming();
  }
  state.counters["p99_frame_ms"] = percentile_ms(frame_ms, 0.99);
  state.counters["budget_ms"] = kFrameBudgetMs;
}
BENCHMARK(BM_DataGridWheelStepPerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A 500-move drag of a column's resize handle, each move followed by its
// frame; the time per move.
void BM_DataGridColumnDrag(benchmark::State& state) {
  constexpr int kMoves = 500;
  GridPage page;
  // Column 3 (the second that scrolls) spans 360..480; its handle ends 3 px
  // inside the right edge.
  constexpr float kHandleX = 475;
  const headless::data_grid::SharedDataGridState grid_state = page.state();
  double moving_us = 0;
  std::size_t moves = 0;
  for (auto _ : state) {
    page.scenario.press(kHandleX, 16);
    const auto start = std::chrono::steady_clock::now();
    for (int move = 1; move <= kMoves; ++move) {
      const float x = kHandleX + static_cast<float>(move % 100) - 50.0f;
      page.scenario.move_to(x, 16, zuda::mouse::MouseButton::Left);
    }
    moving_us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    moves += kMoves;
    page.scenario.release(kHandleX, 16);

    // The column back to its width, so the next drag grabs the same handle.
    state.PauseTiming();
    page.scenario.update([&](Window&, App& app) {
      const auto columns = grid_state->borrow()->columns.entities(app);
      columns[3].update(app, [](Column& column, zuda::entity::Context<Column>&) { column.width = px(kColumnWidth); });
    });
    page.scenario.redraw();
    state.ResumeTiming();
  }
  state.counters["per_move_us"] = moves == 0 ? 0.0 : moving_us / static_cast<double>(moves);
}
BENCHMARK(BM_DataGridColumnDrag)->Unit(benchmark::kMillisecond);

}  // namespace
