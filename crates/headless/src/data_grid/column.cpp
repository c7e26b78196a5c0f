/*
 * Gives columns their debug text, with readable type and sort names in it, and builds the
 * ready-made index column.
 */
#include "headless/data_grid/column.h"

#include <array>

#include "geometry/length.h"

namespace headless::data_grid {

std::string_view column_type_name(ColumnType type) {
  return type == ColumnType::Index ? "Index" : "Value";
}

// The names follow the order of the enum's values, so a new or moved value needs its name here; a
// value past 2 makes at() throw.
std::string_view column_sort_name(ColumnSort sort) {
  static constexpr std::array<std::string_view, 3> names = {"Default", "Ascending", "Descending"};
  return names.at(static_cast<std::size_t>(sort));
}

std::string Column::debug_text() const {
  const std::string non_pinned = non_pinned_ix ? fmt::format("Some({})", *non_pinned_ix) : std::string("None");
  return fmt::format(
      "Column {{ ix: {}, non_pinned_ix: {}, id: {:?}, name: {:?}, column_type: {}, width: {:?}, bounds: {:?}, "
      "value_type: {}, column_sort: {}, is_sortable: {}, is_movable: {}, is_resizable: {}, is_pinned: {} }}",
      ix, non_pinned, id, name, column_type_name(column_type), width, bounds, xvalue::value_type_name(value_type),
      column_sort_name(column_sort), is_sortable, is_movable, is_resizable, is_pinned);
}

// The index column is 50 px wide, has an empty name and is pinned, so it stays put while other
// columns scroll.
Column ix_column() {
  Column column("ix", "");
  column.width = geometry::px(50);
  column.column_type = ColumnType::Index;
  column.is_resizable = true;
  column.is_pinned = true;
  return column;
}

}  // namespace headless::data_grid
