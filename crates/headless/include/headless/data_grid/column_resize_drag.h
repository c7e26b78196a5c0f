#pragma once

// ColumnResizeDrag: the value dragged while a column's resize handle moves.
// It names the grid whose header started the drag and carries the column as
// that header drew it (its width and header bounds from before the drag), so
// every move measures from the same edge. As a view it draws nothing.

#include <string_view>

#include "headless/data_grid/column.h"
#include "zuda/element/empty.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity_id.h"

namespace headless::data_grid {

struct ColumnResizeDrag {
  static constexpr std::string_view type_name =
      "headless::components::data_grid::column_resize_drag::ColumnResizeDrag";

  zuda::entity::EntityId grid_id;
  Column column;

  zuda::element::Empty render(zuda::window::Window&, zuda::entity::Context<ColumnResizeDrag>&) const { return {}; }
};

}  // namespace headless::data_grid
