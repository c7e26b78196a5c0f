/*
 * Turns the shared prompt list and the text of a search field into the rows that a data grid
 * shows. Changes reach the rows by two routes. A notification from the list or a change of the
 * search text rebuilds them at once and notifies the store's observers, while a list event only
 * marks them stale and leaves the rebuild to refresh_if_stale. Both routes end in recompute_rows,
 * which replaces the whole set and clears the mark.
 */
#include "lomira_ai_chat/settings/prompt_store.h"

#include <utility>
#include <variant>

#include "geometry/pixels.h"
#include "lomira_ai_chat/xmodels/prompt_search.h"
#include "zuda/app/app_templates.h"

namespace lomira_ai_chat::settings {

using headless::data_grid::Column;
using xmodels::Prompt;

std::vector<Column> prompt_columns() {
  const auto text_column = [](xstd::SharedString id, xstd::SharedString name, float width) {
    return Column(std::move(id), std::move(name))
        .set_width(geometry::px(width))
        .set_value_type(xvalue::ValueType::Text)
        .set_resizable(true);
  };
  // The order here has to match the order of the cells pushed in prompt_rows_from_search_text:
  // index, name, content, actions.
  std::vector<Column> columns;
  columns.push_back(headless::data_grid::ix_column());
  columns.push_back(text_column("name", "Name", 100));
  columns.push_back(text_column("content", "Content", 230));
  columns.push_back(text_column("actions", "", 100));
  return columns;
}

std::vector<PromptRow> prompt_rows_from_search_text(std::span<const Prompt> prompts, std::string_view search_text) {
  std::vector<PromptRow> rows;
  rows.reserve(prompts.size());
  // The moves below empty the search result's own prompts; the caller's are const and keep their
  // text.
  for (Prompt& prompt : xmodels::prompts_from_search_text(prompts, search_text)) {
    PromptRow row{.cells = {}, .id = prompt.id};
    row.cells.reserve(4);
    // The index column draws the row number; its cell keeps the id, whole
    // (an I32 could not hold every id).
    row.cells.emplace_back(xvalue::Value(prompt.id));
    row.cells.emplace_back(xvalue::Value(std::move(prompt.name)));
    row.cells.emplace_back(xvalue::Value(std::move(prompt.content)));
    // The actions cell holds no value, but it keeps every row at four cells, one for each column.
    row.cells.emplace_back(std::nullopt);
    rows.push_back(std::move(row));
  }
  return rows;
}

PromptStore::PromptStore(PromptList prompts, zuda::entity::Entity<lomira_ui::components::TextField> search,
                         zuda::entity::Context<PromptStore>& cx)
    : prompts_(std::move(prompts)), search_(std::move(search)), columns_(prompt_columns()) {
  recompute_rows(cx.app());
  subscriptions_.push_back(cx.on_notify_entity(
      prompts_.entity(), [](PromptStore& store, const auto&, zuda::entity::Context<PromptStore>& cx) {
        store.recompute(cx);
      }));
  subscriptions_.push_back(cx.template on_notify_entity_event<zuda::model::VecEntityEvent<Prompt>>(
      prompts_.entity(),
      [](PromptStore& store, const auto&, const zuda::model::VecEntityEvent<Prompt>&,
         zuda::entity::Context<PromptStore>& cx) {
        // Several events before the next refresh set the same flag, so they cost one rebuild
        // together.
        store.stale_ = true;
        cx.notify();
      }));
  subscriptions_.push_back(cx.template on_notify_entity_event<headless::text_input::TextInputEvent>(
      search_,
      [](PromptStore& store, const auto&, const headless::text_input::TextInputEvent& event,
         zuda::entity::Context<PromptStore>& cx) {
        if (std::holds_alternative<headless::text_input::TextInputEvent::Changed>(event.value)) store.recompute(cx);
      }));
}

void PromptStore::refresh_if_stale(zuda::app::App& app) {
  // Unlike recompute, this does not call notify, so it suits a caller that is already rendering.
  if (stale_) recompute_rows(app);
}

void PromptStore::recompute(zuda::entity::Context<PromptStore>& cx) {
  recompute_rows(cx.app());
  cx.notify();
}

void PromptStore::recompute_rows(zuda::app::App& app) {
  std::vector<Prompt> prompts;
  // The search takes a contiguous span of prompts, so each one is copied out of its entity first.
  for (const zuda::entity::Entity<Prompt>& prompt : prompts_.entities(app)) prompts.push_back(prompt.read(app));
  const xstd::SharedString search_text = search_.read(app).state_ref()->text;
  rows_ = prompt_rows_from_search_text(prompts, search_text.view());
  stale_ = false;
}

}  // namespace lomira_ai_chat::settings
