// A window's layout per frame through the bridge: request every node, solve
// the root, read every node's bounds, as the frame cycle does.
//
// - BM_WindowLayoutOfChatTree: 10,000 nodes, a scrolling column of 2,000
//   message rows, each an avatar, a body column holding a measured paragraph,
//   and an actions row.
// - BM_WindowLayoutOfGrid: a ten-column grid of 1,000 cells.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

#include "zuda/app/app.h"
#include "zuda/entity/context.h"
#include "zuda/style/style.h"
#include "zuda/window/window.h"
#include "window_fixture.h"

namespace {

using geometry::AvailableSpace;
using geometry::Pixels;
using geometry::px;
using geometry::Size;
using zuda::app::App;
using zuda::layout::LayoutId;
using zuda::style::Style;
using zuda::window::Window;

// Runs `frame(window, app)` once per iteration inside a window update; the
// window's draw starts each frame (it clears the layout engine).
template <typename Frame>
void run_frames(benchmark::State& state, Frame frame) {
  // The temporary window lives until this whole statement ends, so it outlasts the loop. All
  // iterations share one update, and the draw is inside the timed part. Ids from an earlier
  // iteration must not be reused after it, so each frame requests its nodes anew.
  zuda_bench::BenchWindow().update([&](Window& window, App& app) {
    for (auto _ : state) {
      window.draw(app);
      frame(window, app);
    }
  });
}

// Wraps words greedily, with 4 px between words and 18 px per line. For five words and a 100 px
// limit, 31 + 4 + 17 + 4 + 44 = 100 still fits, 23 starts a second line that ends at 23 + 4 + 58 =
// 85, and the result is 100 × 36.
Size<Pixels> paragraph(Size<std::optional<Pixels>> known, Size<AvailableSpace> space, int words) {
  constexpr float kWordWidths[] = {31, 17, 44, 23, 58, 12, 36};
  float limit = 1e9f;
  // A known width wins over the available space. Min-content sets the limit to 0, which puts every
  // word on its own line; max-content keeps the huge limit, so nothing wraps.
  if (known.width) limit = known.width->value;
  else if (const auto definite = space.width.definite()) limit = definite->value;
  else if (space.width.kind() == AvailableSpace::Kind::MinContent) limit = 0;
  float widest = 0;
  // A negative value means the line has no word yet. The first word of a line is then placed even
  // when it is wider than the limit, so no empty line is counted.
  float line = -1;
  int lines = 1;
  for (int i = 0; i < words; ++i) {
    const float word = kWordWidths[i % 7];
    if (line >= 0 && line + 4 + word > limit) {
      ++lines;
      line = -1;
    }
    line = line < 0 ? word : line + 4 + word;
    widest = std::max(widest, line);
  }
  // A dimension the caller already knows is returned unchanged; just the missing ones come from
  // the wrapping.
  return {known.width.value_or(px(widest)), known.height.value_or(px(18.0f * static_cast<float>(lines)))};
}

void BM_WindowLayoutOfChatTree(benchmark::State& state) {
  Style column;
  column.display = zuda::style::Display::Flex;
  column.flex_direction = zuda::style::FlexDirection::Column;
  column.overflow.y = zuda::style::Overflow::Scroll;
  column.gap.height = px(8);
  Style row;
  row.display = zuda::style::Display::Flex;
  row.gap.width = px(8);
  row.padding = geometry::Edges<geometry::DefiniteLength>::all(px(6));
  Style avatar;
  avatar.size = {px(32), px(32)};
  avatar.flex_shrink = 0;
  // Copied from the column for its direction and 8 px gap; the overflow is set back so that the
  // outer column alone scrolls.
  Style body = column;
  body.overflow.y = zuda::style::Overflow::Visible;
  body.flex_grow = 1;
  body.flex_shrink = 1;
  // With a zero basis and a grow factor of 1, the width comes from the space left in the row, not
  // from the text: in a 720 px row, 720 − 12 padding − 32 avatar − 8 gap = 668 px.
  body.flex_basis = px(0);
  Style text;
  Style actions;
  actions.display = zuda::style::Display::Flex;
  actions.size.height = px(20);

  // Declared outside the frame so that clearing them keeps their capacity, and later frames don't
  // reallocate.
  std::vector<LayoutId> nodes;
  std::vector<LayoutId> rows;
  run_frames(state, [&](Window& window, App& app) {
    nodes.clear();
    rows.clear();
    for (int i = 0; i < 2000; ++i) {
      // Gives 5 to 64 words: 5, 42, 19 and so on. As 37 and 60 share no factor, every 60
      // consecutive rows cover each length once.
      const int words = 5 + (i * 37) % 60;
      const LayoutId face = window.request_layout(avatar, std::optional<LayoutId>(), app);
      // The word count is captured by value because the closure can be called after this loop pass
      // has ended.
      const LayoutId words_node = window.request_measured_layout(
          text, [words](Size<std::optional<Pixels>> known, Size<AvailableSpace> space, Window&, App&) {
            return paragraph(known, space, words);
          });
      const LayoutId buttons = window.request_layout(actions, std::optional<LayoutId>(), app);
      // Children are requested before their parent, which takes their ids.
      const LayoutId body_children[] = {words_node, buttons};
      const LayoutId content = window.request_layout(body, body_children, app);
      const LayoutId row_children[] = {face, content};
      rows.push_back(window.request_layout(row, row_children, app));
      nodes.insert(nodes.end(), {face, words_node, buttons, content, rows.back()});
    }
    const LayoutId root = window.request_layout(column, rows, app);
    nodes.push_back(root);
    window.compute_layout(root, {px(720), px(900)}, app);
    for (const LayoutId node : nodes) benchmark::DoNotOptimize(window.layout_bounds(node));
  });
  // Five nodes for each of 2,000 rows, plus the root.
  state.SetItemsProcessed(state.iterations() * 10'001);
}
BENCHMARK(BM_WindowLayoutOfChatTree)->Unit(benchmark::kMillisecond);

void BM_WindowLayoutOfGrid(benchmark::State& state) {
  Style grid;
  grid.display = zuda::style::Display::Grid;
  grid.grid_cols = 10;
  grid.gap = {px(4), px(4)};
  Style cell;
  cell.size.height = px(24);

  std::vector<LayoutId> cells;
  run_frames(state, [&](Window& window, App& app) {
    cells.clear();
    for (int i = 0; i < 1000; ++i) cells.push_back(window.request_layout(cell, std::optional<LayoutId>(), app));
    const LayoutId root = window.request_layout(grid, cells, app);
    // The width is fixed and the height unbounded, so the 100 rows of ten cells take their natural
    // height.
    window.compute_layout(root, {px(1000), AvailableSpace::max_content()}, app);
    for (const LayoutId node : cells) benchmark::DoNotOptimize(window.layout_bounds(node));
  });
  // Counts the cells whose bounds are read; the root is left out.
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_WindowLayoutOfGrid)->Unit(benchmark::kMicrosecond);

}  // namespace
