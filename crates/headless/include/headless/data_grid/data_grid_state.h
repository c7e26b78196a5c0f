#pragma once

// DataGridState: everything a data grid draws from, shared by reference
// count between the DataGrid entity and whoever configures it (a skin's
// wrapper, the application's kit). The owner fills it with
//
//   columns     the column list entity, one Column entity per column
//   callbacks   the row count, the row box, each header cell and body cell,
//               the content shown when there are no rows
//   styles      the root's, the header row's and cell's, the body row's and
//               cell's (the last four laid over the grid's own when set)
//
// and the grid keeps the rest current: the scroll handles its body and
// header track, its own window bounds and the columns' places.
//
// The columns' places (Column::ix, Column::non_pinned_ix) are rewritten in
// the effect flush after every change of the column list, before the next
// frame: the list's own changes (VecEntity's events) and any notification
// of the list entity both trigger it. The column entities are written
// without being notified.
//
// Callbacks are shared: replacing one drops the state's reference, and a
// renderer takes its own reference before calling one, so a callback may
// be replaced while a frame is being built.
//
// Main thread only. The cell's borrows are checked at run time: asking for
// the state exclusively while it is borrowed stops the program.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "headless/data_grid/column.h"
#include "zuda/components/div.h"
#include "zuda/components/scroll_handle.h"
#include "zuda/components/scrollbar.h"
#include "zuda/entity/entity.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/model/vec_entity.h"
#include "zuda/style/style.h"
#include "zuda/subscription/subscription.h"
#include "zuda/util/shared_cell.h"

namespace headless::data_grid {

template <typename Signature>
using SharedCallback = std::shared_ptr<const std::function<Signature>>;

// The height of the header row and of every body row for a grid size:
// 0 → 26 px, 1 → 30 px, 2 → 32 px, 3 → 40 px (sizes past 3 as 3).
geometry::Pixels row_height(std::uint8_t size);

struct DataGridState {
  static constexpr std::string_view type_name = "headless::components::data_grid::data_grid_state::DataGridState";

  // ---- What the owner supplies ----
  // Shown in place of the body while there are no rows.
  using RenderEmpty = zuda::components::Div(zuda::window::Window& window, zuda::app::App& app);
  using RowCount = std::size_t(zuda::app::App& app);
  // The box of row `row_ix`; the grid sets its id, layout and height.
  using RenderRow = zuda::components::Div(std::size_t row_ix, zuda::window::Window& window, zuda::app::App& app);
  // The header cell of `column`, given its box.
  using RenderHeadCell = zuda::components::Div(zuda::components::Div cell, const Column& column,
                                               zuda::window::Window& window, zuda::app::App& app);
  // The body cell of `column` in row `row_ix`, given its box; none leaves
  // the cell out of the row.
  using RenderCell = std::optional<zuda::components::Div>(zuda::components::Div cell, std::size_t row_ix,
                                                          const Column& column, zuda::window::Window& window,
                                                          zuda::app::App& app);

  // The defaults: no columns, no rows, size 2, columns 10 to 1200 px wide.
  explicit DataGridState(zuda::app::App& app);

  zuda::style::StyleRefinement style;
  std::optional<zuda::style::StyleRefinement> head_row_style;
  std::optional<zuda::style::StyleRefinement> head_style;
  std::optional<zuda::style::StyleRefinement> row_style;
  std::optional<zuda::style::StyleRefinement> cell_style;
  zuda::focus::FocusHandle focus_handle;
  zuda::model::VecEntity<Column> columns;
  zuda::components::UniformListScrollHandle vertical_scroll_handle;
  zuda::components::ScrollbarState vertical_scrollbar;
  zuda::components::ScrollHandle horizontal_scroll_handle;
  zuda::components::ScrollbarState horizontal_scrollbar;
  // A full-size centred row with nothing in it.
  SharedCallback<RenderEmpty> on_render_empty;
  // 0 rows.
  SharedCallback<RowCount> on_row_count;
  // A box with the id ("Row", row_ix).
  SharedCallback<RenderRow> on_render_row;
  // The cell with the column's name in it.
  SharedCallback<RenderHeadCell> on_render_head_cell;
  // The cell as it is.
  SharedCallback<RenderCell> on_render_cell;
  // The grid's window bounds as of the last prepaint.
  geometry::Bounds<geometry::Pixels> bounds{};
  // Run over a copy of `style` at every render; none by default.
  zuda::style::StyleCallback on_style;
  // The re-indexing of the columns: on the list's events, on its notifications.
  std::vector<zuda::subscription::Subscription> columns_subscriptions;
  geometry::Pixels min_column_width = geometry::px(10);
  geometry::Pixels max_column_width = geometry::px(1200);
  // 0 to 3: the row height (row_height).
  std::uint8_t size = 2;
  // The column a resize drag has changed since the drag began; cleared,
  // with one ColumnsResized, by the release.
  std::optional<std::size_t> resizing_column;
};

using SharedDataGridState = zuda::util::SharedCell<DataGridState>;

SharedDataGridState new_data_grid_state(zuda::app::App& app);

// Writes each column's place: ix counts every column, non_pinned_ix counts
// the columns that are not pinned (a pinned column's is left as it was).
// No column is notified.
void reindex_columns(std::span<const zuda::entity::Entity<Column>> columns, zuda::app::App& app);

}  // namespace headless::data_grid
