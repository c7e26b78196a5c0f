// One frame of a window of interactive boxes: the root view renders
// 10,000 boxes in rows of 100, each with a hover style and a click
// listener, and the window lays them out, prepaints them (hitboxes,
// element state) and paints them (boxes, listeners) from scratch.

#include <benchmark/benchmark.h>

#include <memory>
#include <string_view>

#include "zuda/app/app.h"
#include "zuda/components/div.h"
#include "zuda/entity/context.h"
#include "zuda/window/window.h"
#include "window_fixture.h"

namespace {

using geometry::Length;
using geometry::px;
using zuda::app::App;
using zuda::components::Div;
using zuda::style::StyleRefinement;
using zuda::window::Window;

constexpr int kRows = 100;
constexpr int kColumns = 100;

constexpr color::Hsla kCell{0.6f, 0.5f, 0.5f, 1.0f};
constexpr color::Hsla kHovered{0.6f, 0.5f, 0.3f, 1.0f};

Div cell(int row, int column) {
  Div box;
  box.style().size.width = Length(px(6));
  box.style().size.height = Length(px(6));
  box.style().background = kCell;
  box.interactivity().element_id = zuda::element::ElementId("cell", static_cast<std::size_t>(row * kColumns + column));
  box.interactivity().on_click([](const zuda::mouse::ClickEvent& event, Window&, App&) { benchmark::DoNotOptimize(event); });
  return std::move(box).hover([](StyleRefinement s) { return std::move(s).bg(kHovered); });
}

struct BoxesView {
  static constexpr std::string_view type_name = "bench::BoxesView";

  Div render(Window&, zuda::entity::Context<BoxesView>&) {
    Div page;
    page.style().display = zuda::style::Display::Flex;
    page.style().flex_direction = zuda::style::FlexDirection::Column;
    for (int row = 0; row < kRows; ++row) {
      Div line;
      line.style().display = zuda::style::Display::Flex;
      for (int column = 0; column < kColumns; ++column) line.child_(cell(row, column));
      page.child_(std::move(line));
    }
    return page;
  }
};

void BM_FrameOfInteractiveBoxes(benchmark::State& state) {
  zuda_bench::BenchWindow([](Window&, App&) { return BoxesView{}; }).update([&](Window& window, App& app) {
    for (auto _ : state) {
      window.refresh();
      window.draw(app);
    }
  });
  state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_FrameOfInteractiveBoxes)->Unit(benchmark::kMillisecond);

}  // namespace
