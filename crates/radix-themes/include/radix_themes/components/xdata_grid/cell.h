#pragma once

// The radix renderers of a data grid's body cells. The grid hands its owner
// an empty cell box per column (headless/data_grid/data_grid.h); the owner's
// cell callback finds the row's value and passes the box here, which fills
// it by the column's value type:
//
//   I16 I32 I64 F32 F64                          render_number_cell
//   Date Time Timetz Timestamp Timestamptz       render_date_time_cell
//   Varchar Text                                 render_text_cell
//   Boolean                                      render_boolean_cell
//   Uuid Unknown, or no value                    the box as it came
//
// Each renderer adds its layout settings and one child, nothing else: the
// colours and fonts are the row's and cell's styles, which the grid applies.
// Numbers and dates sit at the cell's right end; text keeps the box's own
// alignment and shows its first line only, with "…" when more follows.
//
// A boolean shows a read-only checkbox keyed by row and column that shows
// the cell's value on every frame: nothing writes a cell back, so a click
// changes nothing.

#include <cstddef>
#include <optional>

#include "headless/data_grid/column.h"
#include "xvalue/value.h"
#include "zuda/components/div.h"

namespace radix_themes::components::xdata_grid {

using zuda::components::Div;

zuda::components::Div render_cell(Div cell, std::size_t row_ix, const headless::data_grid::Column& column,
                                  const std::optional<xvalue::Value>& value);

zuda::components::Div render_number_cell(Div cell, std::size_t row_ix, std::size_t column_ix,
                                         const xvalue::Value& value);
zuda::components::Div render_date_time_cell(Div cell, std::size_t row_ix, std::size_t column_ix,
                                            const xvalue::Value& value);
zuda::components::Div render_text_cell(Div cell, std::size_t row_ix, std::size_t column_ix,
                                       const xvalue::Value& value);
zuda::components::Div render_boolean_cell(Div cell, std::size_t row_ix, std::size_t column_ix,
                                          const xvalue::Value& value);

// The row-number cell: row_ix + 1 at the cell's right end.
zuda::components::Div render_ix_cell(Div cell, std::size_t row_ix);

}  // namespace radix_themes::components::xdata_grid
