#pragma once

// DataGridLike<Self>: the operations of everything that holds a data grid's
// shared state: the DataGrid entity, and the wrappers of the skins and of
// the application's kit. Self gives
//
//   const SharedDataGridState& state() const;   the shared state
//   using Events = zuda::event::Emits<DataGridEvent>;
//
// The builders store what they are given in the state and return Self. The
// resize operations run while a resize handle is dragged (DataGrid's
// header): each move resizes the column and scrolls the grid sideways when
// the pointer pushes past one of its sides; the release ends the resize.
//
// No operation holds a borrow of the state while it updates an entity or
// calls back into the owner.

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "headless/data_grid/column.h"
#include "headless/data_grid/data_grid_event.h"
#include "headless/data_grid/data_grid_state.h"
#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/context.h"
#include "zuda/style/style.h"

namespace headless::data_grid {

inline constexpr std::string_view kDataGridLikeTarget = "headless::components::data_grid::data_grid_like";

// The width a column is resized to: `new_width` floored to a whole pixel,
// then held within [min, max]. Stops the program with "assertion failed:
// min <= max" when min exceeds max.
geometry::Pixels clamp_column_width(geometry::Pixels new_width, geometry::Pixels min, geometry::Pixels max);

// The sideways scroll one move of a resize drag adds to the horizontal
// offset of a grid spanning [grid_left, grid_right]: +1 px with the pointer
// left of the grid while the column's right edge is within 20 px of the
// left side, −1 px with the pointer right of the grid while that edge is
// within 20 px of the right side, else 0.
geometry::Pixels edge_scroll_step(geometry::Pixels grid_left, geometry::Pixels grid_right,
                                  geometry::Pixels column_right, geometry::Pixels pointer_x);

template <typename Self>
class DataGridLike {
 public:
  using Cx = zuda::entity::Context<Self>;

  auto state_ref() const { return self().state()->borrow(); }
  auto state_ref_mut() const { return self().state()->borrow_mut(); }

  // ---- Builders ----
  template <typename F>
  Self& on_row_count_(F count) {
    state_ref_mut()->on_row_count = share<DataGridState::RowCount>(std::move(count));
    return self();
  }
  template <typename F>
  Self& on_render_cell_(F render) {
    state_ref_mut()->on_render_cell = share<DataGridState::RenderCell>(std::move(render));
    return self();
  }
  template <typename F>
  Self& on_style_(F adjust) {
    state_ref_mut()->on_style = share<void(zuda::style::StyleRefinement&)>(std::move(adjust));
    return self();
  }
  Self& set_style_(zuda::style::StyleRefinement style) {
    state_ref_mut()->style = std::move(style);
    return self();
  }
  Self& set_head_row_style_(zuda::style::StyleRefinement style) {
    state_ref_mut()->head_row_style = std::move(style);
    return self();
  }
  Self& set_head_style_(zuda::style::StyleRefinement style) {
    state_ref_mut()->head_style = std::move(style);
    return self();
  }
  Self& set_row_style_(zuda::style::StyleRefinement style) {
    state_ref_mut()->row_style = std::move(style);
    return self();
  }
  Self& set_cell_style_(zuda::style::StyleRefinement style) {
    state_ref_mut()->cell_style = std::move(style);
    return self();
  }

  // ---- Resizing a column ----

  // Sets the width of the column `column` names (by its ix) to `new_width`,
  // floored and clamped (clamp_column_width), and notifies the grid. A
  // column that is not resizable, or a width it already has, changes
  // nothing. An ix past the column list changes no width but still
  // notifies. A width that changed marks the resize for the release.
  void resize_column(const Column& column, geometry::Pixels new_width, Cx& cx) {
    if (!column.is_resizable) return;
    geometry::Pixels min{};
    geometry::Pixels max{};
    std::vector<zuda::entity::Entity<Column>> columns;
    {
      auto state = state_ref();
      min = state->min_column_width;
      max = state->max_column_width;
      columns = state->columns.entities(cx);
    }
    const geometry::Pixels clamped = clamp_column_width(new_width, min, max);
    // The column as it is now, not as the drag's copy had it: a drag that
    // comes back to the starting width must set it again.
    const zuda::entity::Entity<Column>* entity = column.ix < columns.size() ? &columns[column.ix] : nullptr;
    const geometry::Pixels current = entity ? entity->read(cx).width : column.width;
    if (clamped == current) return;

    XLOG_DEBUG_T(kDataGridLikeTarget, "column.ix={}, column.width={}, new_column_width={}", column.ix, current,
                 clamped);
    if (entity) {
      entity->update(cx, [&](Column& target, zuda::entity::Context<Column>&) { target.width = clamped; });
      state_ref_mut()->resizing_column = column.ix;
    }
    cx.notify();
  }

  // One step of edge scrolling (edge_scroll_step) for a resize drag whose
  // column header has `column_bounds`, with the pointer at `position`; the
  // offset is written back also when it did not move. Returns whether it
  // moved (the caller redraws: a scroll notifies no one).
  bool scroll_table_by_col_resizing(const geometry::Bounds<geometry::Pixels>& column_bounds,
                                    geometry::Point<geometry::Pixels> position) {
    auto state = state_ref_mut();
    geometry::Point<geometry::Pixels> offset = state->horizontal_scroll_handle.offset();
    const geometry::Pixels left = state->bounds.origin.x;
    const geometry::Pixels right = left + state->bounds.size.width;
    const geometry::Pixels step =
        edge_scroll_step(left, right, column_bounds.origin.x + column_bounds.size.width, position.x);
    offset.x += step;
    state->horizontal_scroll_handle.set_offset(offset);
    return !step.is_zero();
  }

  // The end of a resize drag: when a width changed since it began, the
  // marker is cleared, ColumnsResized carries every column's width, and the
  // grid is notified. Otherwise nothing.
  void finish_column_resize(Cx& cx) {
    std::vector<zuda::entity::Entity<Column>> columns;
    {
      auto state = state_ref_mut();
      if (!state->resizing_column) return;
      state->resizing_column.reset();
      columns = state->columns.entities(cx);
    }
    std::vector<geometry::Pixels> widths;
    widths.reserve(columns.size());
    for (const zuda::entity::Entity<Column>& column : columns) widths.push_back(column.read(cx).width);
    cx.emit(DataGridEvent::columns_resized(std::move(widths)));
    cx.notify();
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
  const Self& self() const { return static_cast<const Self&>(*this); }

  template <typename Signature, typename F>
  static SharedCallback<Signature> share(F f) {
    return std::make_shared<const std::function<Signature>>(std::move(f));
  }
};

}  // namespace headless::data_grid
