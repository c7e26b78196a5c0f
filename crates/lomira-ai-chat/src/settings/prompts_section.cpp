/*
 * Builds the settings page that lists the prompts in a searchable grid. The constructor ties the
 * parts together: the search field feeds the store, the store supplies the grid's row count and
 * cells through callbacks, and a notification from the store is passed on to the section so that
 * it renders again. Each render first brings stale rows up to date, then lays out the button, the
 * search field and the grid inside a scroll area under a title bar.
 */
#include "lomira_ai_chat/settings/prompts_section.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "geometry/length.h"
#include "geometry/rems.h"
#include "headless/data_grid/column.h"
#include "lomira_ui/xsettings/layout.h"
#include "lomira_ui/xsettings/settings_title_bar.h"
#include "lomira_ui/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::settings {

namespace {

using headless::data_grid::Column;
using lomira_ui::components::DataGrid;
using zuda::App;
using zuda::components::Div;
using zuda::window::Window;

// The body cell of `column` in row `row_ix` of `store`'s rows.
Div render_prompt_cell(Div cell, std::size_t row_ix, const Column& column, const PromptStore& store,
                       const PromptLibrary& library, App& app) {
  // The row count and the cells are asked for in separate callbacks, so an index can be past the
  // end if the rows shrank in between. Such a cell is returned as it came, without content.
  const auto rows = store.rows();
  if (row_ix >= rows.size()) return cell;
  // The index column shows the position in the filtered rows, so its numbers follow the search and
  // are not the prompt ids stored in the cell.
  if (headless::data_grid::is_index(column.column_type)) {
    return lomira_ui::components::render_ix_cell(std::move(cell), row_ix, app);
  }
  const PromptRow& row = rows[row_ix];
  // The actions column is picked out by its id before the value lookup, because its cell is empty
  // and its controls need the row's prompt id instead.
  if (column.id.view() == "actions") return actions_section(std::move(cell), row.id, library);
  // A named empty value lets the next line bind a reference in both cases without copying the
  // cell. With four cells, a column.ix of 3 reads the last one and 4 gives none.
  const std::optional<xvalue::Value> none;
  const std::optional<xvalue::Value>& value = column.ix < row.cells.size() ? row.cells[column.ix] : none;
  return lomira_ui::components::render_cell(std::move(cell), row_ix, column, value, app);
}

}  // namespace

// The initialisers build on one another: store_ uses library_ and search_. Members are initialised
// in the order the class declares them, so both must stay declared before store_.
PromptsSection::PromptsSection(PromptLibrary library, geometry::Pixels title_bar_height, Window& window,
                               zuda::entity::Context<PromptsSection>& cx)
    : library_(std::move(library)),
      search_(lomira_ui::components::text_field_entity(window, cx.app())),
      store_(cx.app().new_entity<PromptStore>([&](zuda::entity::Context<PromptStore>& store_cx) {
        return PromptStore(library_.prompts, search_, store_cx);
      })),
      grid_(lomira_ui::components::data_grid_entity(cx.app())),
      scroll_area_(headless::scroll_area::scroll_area_entity(cx.app())),
      title_bar_height_(title_bar_height) {
  App& app = cx.app();
  search_.update(app, [](lomira_ui::components::TextField& field, auto&) {
    field.state_ref_mut()->placeholder = xstd::SharedString("Search prompts\u2026");
    field.on_style_([](zuda::style::StyleRefinement& style) {
      style.size.width = geometry::Length(geometry::Rems(12.0f));
    });
  });
  grid_.update(app, [&](DataGrid& grid, zuda::entity::Context<DataGrid>&) {
    // This is a handle to the grid's column list, so clearing and filling it changes what the grid
    // itself holds.
    zuda::model::VecEntity<Column> columns = grid.state_ref()->columns;
    columns.clear(app);
    for (Column& column : prompt_columns()) columns.add_entity_object(std::move(column), app);
    // One notification after the loop tells the observers of the list about the new set of
    // columns.
    app.notify_entity(columns.entity().entity_id());
    grid.on_style_([](zuda::style::StyleRefinement& style) {
      style.size.height = geometry::Length(geometry::Rems(32.0f));
    });
    // Both callbacks hold the store's handle and read it when called, so they see rows rebuilt
    // later without being set again.
    grid.on_row_count_([store = store_](App& app) { return store.read(app).rows().size(); });
    grid.on_render_cell_([store = store_, library = library_](Div cell, std::size_t row_ix, const Column& column,
                                                              Window&, App& app) -> std::optional<Div> {
      return render_prompt_cell(std::move(cell), row_ix, column, store.read(app), library, app);
    });
  });
  subscriptions_.push_back(cx.on_notify_entity(store_, zuda::entity::propagate_notify_entity));
}

Div PromptsSection::render(Window&, zuda::entity::Context<PromptsSection>& cx) {
  App& app = cx.app();
  // This has to run before the grid asks for its rows: a list event only marks the store stale,
  // and this is where those rows are rebuilt.
  store_.update(app, [](PromptStore& store, auto& store_cx) { store.refresh_if_stale(store_cx.app()); });
  const lomira_ui::xtheme::Theme& theme = app.global<lomira_ui::xtheme::Theme>();

  Div commands = zuda::components::div();
  {
    zuda::style::StyleRefinement& style = commands.style();
    style.display = zuda::style::Display::Flex;
    style.flex_direction = zuda::style::FlexDirection::Row;
    // With two children in a full-width row, this puts the button at the start and the search
    // field at the end.
    style.justify_content = zuda::style::AlignContent::SpaceBetween;
    style.size.width = geometry::Length(geometry::relative(1.0f));
  }
  commands = std::move(commands).child(new_prompt_button(library_)).child(search_);

  Div subsection = lomira_ui::xsettings::subsection(theme)
                       .child(lomira_ui::xsettings::subsection_name().child(xstd::SharedString("Prompts")))
                       .child(lomira_ui::xsettings::subsection_description(theme).child(
                           lomira_ui::xsettings::subsection_description_text().child(
                               xstd::SharedString("Manage Lomira AI Chat\u2019s prompts"))))
                       .child(std::move(commands))
                       .child(grid_);
  subsection.style().border_widths.bottom = geometry::AbsoluteLength(geometry::px(0.0f));

  scroll_area_.update(app, [&](headless::scroll_area::ScrollArea& area, auto&) {
    area.style().w_full_();
    area.style().size.height = geometry::Length(geometry::relative(1.0f));
    area.child_(lomira_ui::xsettings::section(theme).child(std::move(subsection)));
  });

  Div content = lomira_ui::xsettings::settings_content()
                    .child(lomira_ui::xsettings::SettingsTitleBar{.title = xstd::SharedString("Prompts"),
                                                                  .height = title_bar_height_})
                    .child(scroll_area_)
                    .bg(theme.content_bg());
  // The section's own style is applied last, so what it sets takes precedence over the defaults
  // above, the background included.
  content.style().refine(style_);
  return content;
}

zuda::entity::Entity<PromptsSection> prompts_section_entity(PromptLibrary library, geometry::Pixels title_bar_height,
                                                            Window& window, App& app) {
  // The lambda captures by reference and moves library out, so it is good for one call, made
  // before this function returns.
  return app.new_entity<PromptsSection>([&](zuda::entity::Context<PromptsSection>& cx) {
    return PromptsSection(std::move(library), title_bar_height, window, cx);
  });
}

}  // namespace lomira_ai_chat::settings
