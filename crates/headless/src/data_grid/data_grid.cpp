/*
 * Creates a grid entity: its shared state is built from the app first, then moved into the
 * DataGrid as the entity is made.
 */
#include "headless/data_grid/data_grid.h"

#include "headless/data_grid/data_grid_actions.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace headless::data_grid {

zuda::entity::Entity<DataGrid> data_grid_entity(zuda::app::App& app) {
  SharedDataGridState state = new_data_grid_state(app);
  return app.new_entity<DataGrid>([&](zuda::entity::Context<DataGrid>&) { return DataGrid(std::move(state)); });
}

}  // namespace headless::data_grid
