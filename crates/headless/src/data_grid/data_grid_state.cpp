/*
 * Builds the default state of a data grid and keeps its column numbering current. The constructor
 * fills each callback with a stand-alone default, so a grid renders before its owner supplies any,
 * and then hooks two handlers to the column list. Both handlers end in reindex_columns, which
 * writes positions back into the column entities.
 */
#include "headless/data_grid/data_grid_state.h"

#include <utility>

#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/element_id.h"

namespace headless::data_grid {

namespace {

using zuda::components::Div;

template <typename Signature, typename F>
SharedCallback<Signature> share(F f) {
  // The function is const behind a shared pointer, so copies of a callback share one object and
  // replacing it means assigning a new pointer.
  return std::make_shared<const std::function<Signature>>(std::move(f));
}

}  // namespace

geometry::Pixels row_height(std::uint8_t size) {
  switch (size) {
    case 0:
      return geometry::px(26);
    case 1:
      return geometry::px(30);
    case 2:
      return geometry::px(32);
    // Sizes from 3 upwards all land here, so 7 gives 40 px just as 3 does.
    default:
      return geometry::px(40);
  }
}

void reindex_columns(std::span<const zuda::entity::Entity<Column>> columns, zuda::app::App& app) {
  std::size_t non_pinned = 0;
  for (std::size_t ix = 0; ix < columns.size(); ++ix) {
    columns[ix].update(app, [&](Column& column, zuda::entity::Context<Column>&) {
      column.ix = ix;
      // A pinned column keeps its old non_pinned_ix, so check is_pinned before reading it. With
      // three columns and the first pinned, ix becomes 0, 1, 2 and the other two get non_pinned_ix
      // 0 and 1.
      if (!column.is_pinned) column.non_pinned_ix = non_pinned++;
    });
  }
}

// Members initialise in declaration order, so both scroll handles must be declared ahead of the
// scrollbars built from them.
DataGridState::DataGridState(zuda::app::App& app)
    : focus_handle(app.new_focus_handle()),
      columns(app),
      vertical_scrollbar(vertical_scroll_handle.scroll_handle()),
      horizontal_scrollbar(horizontal_scroll_handle),
      on_render_empty(share<RenderEmpty>([](zuda::window::Window&, zuda::app::App&) {
        return zuda::components::div().stack_h().size_full();
      })),
      on_row_count(share<RowCount>([](zuda::app::App&) -> std::size_t { return 0; })),
      on_render_row(share<RenderRow>([](std::size_t row_ix, zuda::window::Window&, zuda::app::App&) {
        Div row = zuda::components::div();
        row.interactivity().element_id = zuda::element::ElementId("Row", row_ix);
        return row;
      })),
      on_render_head_cell(share<RenderHeadCell>(
          [](Div cell, const Column& column, zuda::window::Window&, zuda::app::App&) {
            return std::move(cell).child(column.name);
          })),
      on_render_cell(share<RenderCell>(
          [](Div cell, std::size_t, const Column&, zuda::window::Window&, zuda::app::App&) -> std::optional<Div> {
            return cell;
          })) {
  using List = zuda::model::VecEntity<Column>::List;
  // The list's own operations announce themselves as events; an owner that
  // changes the list entity directly notifies it.
  columns_subscriptions.push_back(app.subscribe<zuda::model::VecEntityEvent<Column>>(
      columns.entity(), [](const zuda::entity::Entity<List>& list, const zuda::model::VecEntityEvent<Column>&,
                           zuda::app::App& app) {
        // Takes its own copy of the entities, because reindex_columns needs app mutably while it
        // walks them.
        const std::vector<zuda::entity::Entity<Column>> entities = list.read(app).entities;
        reindex_columns(entities, app);
      }));
  columns_subscriptions.push_back(
      app.on_notify_entity_object(columns.entity(), [](List& list, zuda::entity::Context<List>& cx) {
        reindex_columns(list.entities, cx);
      }));
}

SharedDataGridState new_data_grid_state(zuda::app::App& app) {
  return zuda::util::make_shared_cell<DataGridState>(app);
}

}  // namespace headless::data_grid
