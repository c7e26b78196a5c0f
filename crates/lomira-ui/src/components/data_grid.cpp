/*
 * Wraps a headless data grid in a kit entity that is drawn by the radix skin. The headless grid,
 * the skin and the kit entity share one state, and the grid's notifications and events are passed
 * on, so callers can observe the kit entity alone. The free cell functions forward to the radix
 * cells.
 */
#include "lomira_ui/components/data_grid.h"

#include <utility>
#include <vector>

#include "lomira_ui/components/kit_look.h"
#include "radix_themes/components/xdata_grid/cell.h"
#include "zuda/app/app_templates.h"
#include "zuda/event/propagate.h"

namespace lomira_ui::components {

namespace {

}  // namespace

DataGrid DataGrid::new_(zuda::entity::Context<DataGrid>& cx) {
  return new_from_entity(headless::data_grid::data_grid_entity(cx.app()), cx);
}

DataGrid DataGrid::new_from_entity(zuda::entity::Entity<headless::data_grid::DataGrid> grid,
                                   zuda::entity::Context<DataGrid>& cx) {
  headless::data_grid::SharedDataGridState state = grid.read(cx.app()).state();
  // The skin is built over the same grid entity, not a new one, so what it draws and what callers
  // change through the state stay one thing.
  zuda::entity::Entity<Skin> skin = radix_themes::components::xdata_grid::data_grid_entity_from_entity(grid, cx.app());
  std::vector<zuda::subscription::Subscription> relays;
  // The relay lasts as long as its subscription, which is why the wrapper keeps it beside the skin
  // and the state.
  relays.push_back(
      zuda::event::propagate_notify_entity_event<headless::data_grid::DataGridEvent>(cx.app(), grid, cx.entity()));
  return DataGrid({std::move(skin), std::move(state), std::move(relays)});
}

zuda::entity::Entity<DataGrid::Skin> DataGrid::render(zuda::window::Window&, zuda::entity::Context<DataGrid>& cx) {
  require_radix_skin(cx.app());
  return wrapper_.wrapped();
}

zuda::entity::Entity<DataGrid> data_grid_entity(zuda::app::App& app) {
  return app.new_entity<DataGrid>([](zuda::entity::Context<DataGrid>& cx) { return DataGrid::new_(cx); });
}

zuda::components::Div render_cell(zuda::components::Div cell, std::size_t row_ix,
                                  const headless::data_grid::Column& column,
                                  const std::optional<xvalue::Value>& value, zuda::app::App& app) {
  // Under the quillet skin the cell passed in is dropped and an empty box returned, whereas
  // DataGrid::render goes to require_radix_skin's fatal message.
  if (draws_with_quillet(app)) return zuda::components::Div();
  return radix_themes::components::xdata_grid::render_cell(std::move(cell), row_ix, column, value);
}

zuda::components::Div render_ix_cell(zuda::components::Div cell, std::size_t row_ix, zuda::app::App& app) {
  if (draws_with_quillet(app)) return zuda::components::Div();
  return radix_themes::components::xdata_grid::render_ix_cell(std::move(cell), row_ix);
}

}  // namespace lomira_ui::components
