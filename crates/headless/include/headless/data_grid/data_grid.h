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

#include <string_view>

#include "headless/data_grid/data_grid_event.h"
#include "headless/data_grid/data_grid_like.h"
#include "headless/data_grid/data_grid_state.h"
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

 private:
  SharedDataGridState state_;
};

// A new grid entity over a new state with the defaults.
zuda::entity::Entity<DataGrid> data_grid_entity(zuda::app::App& app);

}  // namespace headless::data_grid
