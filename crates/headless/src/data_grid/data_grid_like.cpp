/*
 * Holds two rules for resizing a column: the width it may take, and the scroll step at the grid's
 * edge.
 */
#include "headless/data_grid/data_grid_like.h"

namespace headless::data_grid {

using geometry::Pixels;
using geometry::px;

// Rounds down before limiting: between 50 and 300, 99.7 gives 99 and 20 gives 50. A min above max
// is fatal.
Pixels clamp_column_width(Pixels new_width, Pixels min, Pixels max) {
  const Pixels width = new_width.floor();
  if (min.value > max.value) xlog::fatal("assertion failed: min <= max");
  if (width.value < min.value) return min;
  if (width.value > max.value) return max;
  return width;
}

// The pointer must be beyond the edge and the column's right side near or past it. In a grid from
// 0 to 800, pointer 810 gives -1 for a column ending at 790, but 0 for one ending at 700.
Pixels edge_scroll_step(Pixels grid_left, Pixels grid_right, Pixels column_right, Pixels pointer_x) {
  constexpr float kEdge = 20.0f;
  if (pointer_x.value < grid_left.value && column_right.value < grid_left.value + kEdge) return px(1);
  if (pointer_x.value > grid_right.value && column_right.value > grid_right.value - kEdge) return px(-1);
  return px(0);
}

}  // namespace headless::data_grid
