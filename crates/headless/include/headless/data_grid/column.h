#pragma once

// Column: what a data grid knows of one of its columns. Each column lives in
// an entity of its own inside the grid's column list (DataGridState::columns);
// the owner builds the records, the grid keeps three fields current:
//
//   ix, non_pinned_ix  the column's place in the list and among the columns
//                      that scroll, rewritten whenever the list changes
//                      (data_grid_state.h)
//   bounds             where its header cell was drawn last, recorded while
//                      the header prepaints, for the resize drag
//
//   columns.add_entity_object(ix_column(), app);
//   columns.add_entity_object(Column("title", "Title").set_width(px(240)).set_resizable(true), app);
//
// Sorting and moving are recorded, not acted on. Debug form ("{:?}"):
// "Column { ix: 0, non_pinned_ix: None, id: \"ix\", ... }", the thirteen
// fields in declaration order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "xstd/shared_string.h"
#include "xvalue/value_type.h"
#include "zuda/util/debug_formatter.h"

namespace headless::data_grid {

// Whether a column numbers the rows or shows their values.
enum class ColumnType : std::uint8_t { Index = 0, Value = 1 };

constexpr bool is_index(ColumnType type) { return type == ColumnType::Index; }
// "Index", "Value".
std::string_view column_type_name(ColumnType type);

enum class ColumnSort : std::uint8_t { Default = 0, Ascending = 1, Descending = 2 };

// "Default", "Ascending", "Descending".
std::string_view column_sort_name(ColumnSort sort);

struct Column {
  static constexpr std::string_view type_name = "headless::components::data_grid::column::Column";

  // Its place in the grid's column list.
  std::size_t ix = 0;
  // Its place among the columns that are not pinned; never written for a
  // pinned one.
  std::optional<std::size_t> non_pinned_ix;
  // The header cell's element id is "Head:" followed by it.
  xstd::SharedString id;
  // What the default header cell shows.
  xstd::SharedString name;
  ColumnType column_type = ColumnType::Value;
  geometry::Pixels width{};
  // The header cell's window bounds as of the last prepaint.
  geometry::Bounds<geometry::Pixels> bounds{};
  // What the cells hold; the skins choose the cell's look by it.
  xvalue::ValueType value_type = xvalue::ValueType::Text;
  ColumnSort column_sort = ColumnSort::Default;
  bool is_sortable = false;
  bool is_movable = false;
  // The header cell gets a resize handle and resize_column acts.
  bool is_resizable = false;
  // Drawn in the fixed section at the left, which never scrolls sideways.
  bool is_pinned = false;

  // `id` and `name`, everything else at its default. A literal is kept
  // without a copy.
  Column(xstd::SharedString id, xstd::SharedString name) : id(std::move(id)), name(std::move(name)) {}

  Column set_width(geometry::Pixels width) && {
    this->width = width;
    return std::move(*this);
  }
  Column set_value_type(xvalue::ValueType value_type) && {
    this->value_type = value_type;
    return std::move(*this);
  }
  Column set_resizable(bool is_resizable) && {
    this->is_resizable = is_resizable;
    return std::move(*this);
  }

  std::string debug_text() const;

  friend bool operator==(const Column&, const Column&) = default;
};

// The row-number column the application's grids put first: id "ix", no
// name, 50 px wide, an index, resizable and pinned.
Column ix_column();

}  // namespace headless::data_grid

template <>
struct fmt::formatter<headless::data_grid::Column> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const headless::data_grid::Column& column, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{}", column.debug_text());
  }
};
