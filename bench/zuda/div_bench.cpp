// A window of interactive boxes: the root view renders 10,000 boxes in rows
// of 100, each with an id, a hover style and a click listener.
//
// - BM_FrameOfInteractiveBoxes: one frame: the window lays them out,
//   prepaints them (hitboxes, element state) and paints them (boxes,
//   listeners) from scratch.
// - BM_MouseMoveOverInteractiveBoxes: one mouse move dispatched over such a
//   frame, the boxes with a move listener as well: the hit test against
//   10,000 hitboxes, then the capture and bubble passes over every box's
//   pointer listeners (its own, hover redraw, press record, drag start,
//   click, hover listener, pressed state). The pointer moves within one box,
//   so no hover changes and nothing is redrawn. The budget it is set
//   against: a frame of 8 ms while the user scrolls.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <string_view>

#include "zuda/app/app.h"
#include "zuda/components/div.h"
#include "zuda/entity/context.h"
#include "zuda/mouse/mouse_event.h"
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

Div cell(int row, int column, bool move_listener) {
  Div box;
  box.style().size.width = Length(px(6));
  box.style().size.height = Length(px(6));
  box.style().background = kCell;
  box.interactivity().element_id = zuda::element::ElementId("cell", static_cast<std::size_t>(row * kColumns + column));
  box.interactivity().on_click([](const zuda::mouse::ClickEvent& event, Window&, App&) { benchmark::DoNotOptimize(event); });
  if (move_listener) {
    box.interactivity().on_mouse_move(
        [](const zuda::mouse::MouseMoveEvent& event, Window&, App&) { benchmark::DoNotOptimize(event); });
  }
  return std::move(box).hover([](StyleRefinement s) { return std::move(s).bg(kHovered); });
}

struct BoxesView {
  static constexpr std::string_view type_name = "bench::BoxesView";
  bool move_listeners = false;

  Div render(Window&, zuda::entity::Context<BoxesView>&) {
    Div page;
    page.style().display = zuda::style::Display::Flex;
    page.style().flex_direction = zuda::style::FlexDirection::Column;
    for (int row = 0; row < kRows; ++row) {
      Div line;
      line.style().display = zuda::style::Display::Flex;
      for (int column = 0; column < kColumns; ++column) line.child_(cell(row, column, move_listeners));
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

void BM_MouseMoveOverInteractiveBoxes(benchmark::State& state) {
  zuda_bench::BenchWindow bench([](Window&, App&) { return BoxesView{.move_listeners = true}; });
  bench.update([](Window& window, App& app) {
    window.refresh();
    window.draw(app);
  });
  bench.update([&](Window& window, App& app) {
    // Both inside the box of row 50, column 50 (6 × 6 px at (300, 300)).
    const geometry::Point<geometry::Pixels> positions[] = {{px(301), px(301)}, {px(304), px(303)}};
    std::size_t next = 0;
    for (auto _ : state) {
      const zuda::mouse::MouseMoveEvent move{positions[next++ & 1], std::nullopt, {}};
      benchmark::DoNotOptimize(window.dispatch_event(move, app));
    }
  });
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MouseMoveOverInteractiveBoxes)->Unit(benchmark::kMicrosecond);

}  // namespace
