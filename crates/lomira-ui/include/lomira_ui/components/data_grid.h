#pragma once

// DataGrid: the kit's data grid, the entity the application holds for a
// table. It ties three entities together as the kit's slider does
// (slider.h):
//
//   kit entity ──strong──> skin entity (radix) ──strong──> behaviour-only grid
//        └────────────── one shared DataGridState ──────────────┘
//
// The kit entity implements DataGridLike over the shared state, so the
// columns, the row-count and cell callbacks and the styles set here are
// the ones the behaviour-only grid draws from. It emits every DataGridEvent
// of the behaviour-only grid again, after the grid's own subscribers.
//
// Its cells are filled by the owner's cell callback with render_cell (value
// columns) and render_ix_cell (the row-number column).
//
// Rendering reads the kit Theme global: under Radix the skin entity stands
// in its place; under Quillet the program stops with "not yet implemented"
// (the quillet skin has no data grid), and the cell renderers answer a new
// empty box.

#include <cstddef>
#include <optional>
#include <string_view>

#include "headless/data_grid/column.h"
#include "headless/data_grid/data_grid.h"
#include "headless/data_grid/data_grid_event.h"
#include "headless/data_grid/data_grid_like.h"
#include "headless/data_grid/data_grid_state.h"
#include "headless/skin/skin_wrapper.h"
#include "radix_themes/components/xdata_grid/data_grid.h"
#include "xvalue/value.h"
#include "zuda/Forward.h"
#include "zuda/components/div.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/event_emitter.h"

namespace lomira_ui::components {

class DataGrid : public headless::data_grid::DataGridLike<DataGrid> {
 public:
  static constexpr std::string_view type_name = "lomira_ui::components::data_grid::DataGrid";
  using Events = zuda::event::Emits<headless::data_grid::DataGridEvent>;
  using Skin = radix_themes::components::xdata_grid::DataGrid;

  // Over a new behaviour-only grid.
  static DataGrid new_(zuda::entity::Context<DataGrid>& cx);
  // Over `grid`: its state, a radix skin over it, its events forwarded.
  static DataGrid new_from_entity(zuda::entity::Entity<headless::data_grid::DataGrid> grid,
                                  zuda::entity::Context<DataGrid>& cx);

  const headless::data_grid::SharedDataGridState& state() const { return wrapper_.state(); }
  const zuda::entity::Entity<Skin>& skin() const { return wrapper_.wrapped(); }

  zuda::entity::Entity<Skin> render(zuda::window::Window& window, zuda::entity::Context<DataGrid>& cx);

 private:
  explicit DataGrid(headless::skin::SkinWrapper<Skin, headless::data_grid::SharedDataGridState> wrapper)
      : wrapper_(std::move(wrapper)) {}

  headless::skin::SkinWrapper<Skin, headless::data_grid::SharedDataGridState> wrapper_;
};

zuda::entity::Entity<DataGrid> data_grid_entity(zuda::app::App& app);

// The cell of `value` in row `row_ix` of `column`, filled by the skin
// (radix_themes/components/xdata_grid/cell.h).
zuda::components::Div render_cell(zuda::components::Div cell, std::size_t row_ix,
                                  const headless::data_grid::Column& column,
                                  const std::optional<xvalue::Value>& value, zuda::app::App& app);

// The row-number cell of row `row_ix`.
zuda::components::Div render_ix_cell(zuda::components::Div cell, std::size_t row_ix, zuda::app::App& app);

}  // namespace lomira_ui::components
