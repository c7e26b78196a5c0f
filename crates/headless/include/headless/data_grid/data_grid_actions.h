#pragma once

// The data grid's actions: declared and registered under "table::…" names
// so key maps and menus can name them; the grid binds no key to them and
// handles none of them.

#include "zuda/action/action.h"

namespace headless::data_grid::xaction {
ZUDA_ACTIONS(table, Cancel, SelectPreviousRow, SelectNextRow, SelectPreviousColumn, SelectNextColumn)
}  // namespace headless::data_grid::xaction
