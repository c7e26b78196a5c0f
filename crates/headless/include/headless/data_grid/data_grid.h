#pragma once

// DataGrid: the entity of a data grid. It holds the shared state
// (data_grid_state.h) and nothing else; the owner configures the state
// through DataGridLike and places the entity in its tree.
//
//   Entity<DataGrid> grid = data_grid_entity(app);
//   grid.update(app, [](DataGrid& grid, Context<DataGrid>&) {
//     grid.on_row_count_([](App&) { return 10'000; });
//     grid.on_render_cell_([](Div cell, std::size_t row, const Column& column, Window&, App&) {
//       return std::optional(std::move(cell).child(text_of(row, column)));
//     });
//   });
//
// It emits DataGridEvent.
//
// Each frame builds the grid from the state (a header row over a body, each
// split into a pinned section at the left and a section that scrolls
// sideways):
//
//   root "DataGrid"         full size, clipped, key context "DataGrid",
//                           focusable; the state's style (and on_style)
//     header row            row height, 1 px bottom border
//       pinned section      the pinned columns' header cells
//       "NonPinned"         scrolls with the horizontal handle: the others'
//         header cell "Head:<id>"  the owner's cell, the resize handle of a
//                                  resizable column, a canvas recording
//                                  the cell's bounds into its column
//     body                  "UniformList" of the rows (only the rows in
//                           view are built), or the empty content at 0 rows
//       row ("Row", r)      the owner's box: pinned cells, then a
//                           horizontal virtual list of the other cells,
//                           sized as their header cells were, scrolling
//                           with the same horizontal handle
//     canvas                records the grid's bounds (for edge scrolling)
//     scrollbar overlay     horizontal from the pinned width, vertical
//                           from the row height down
//
// A resize: the handle (3 px, inside the cell's right edge) starts a drag of
// a ColumnResizeDrag; each move sets the column to the pointer's x − 3 px −
// the header cell's left edge (resize_column) and scrolls when the pointer
// pushes past a side (scroll_table_by_col_resizing); the release, wherever
// it falls outside the handle, ends it (finish_column_resize: one
// ColumnsResized when a width changed). Every resizable header cell listens,
// so each move runs once per resizable column; after the first the width is
// already set.
//
// Bounds are recorded while the tree prepaints and read by the next render
// and by the drag's listeners.

#include <string_view>

#include "headless/data_grid/data_grid_event.h"
#include "headless/data_grid/data_grid_like.h"
#include "headless/data_grid/data_grid_state.h"
#include "geometry/pixels.h"
#include "zuda/components/div.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/event_emitter.h"

namespace headless::data_grid {

class DataGrid : public DataGridLike<DataGrid> {
 public:
  static constexpr std::string_view type_name = "headless::components::data_grid::data_grid::DataGrid";
  using Events = zuda::event::Emits<DataGridEvent>;

  explicit DataGrid(SharedDataGridState state) : state_(std::move(state)) {}

  const SharedDataGridState& state() const { return state_; }

  zuda::components::Div render(zuda::window::Window& window, zuda::entity::Context<DataGrid>& cx);

 private:
  SharedDataGridState state_;
};

// The box of one header or body cell `width` wide, before its style and
// content: a clipped row, items centred, full height, text never wrapped.
zuda::components::Div render_cell(geometry::Pixels width);

// A new grid entity over a new state with the defaults.
zuda::entity::Entity<DataGrid> data_grid_entity(zuda::app::App& app);

}  // namespace headless::data_grid
