#pragma once

// PromptStore: what the prompts page's grid shows, the prompt library
// filtered by the page's search field. Its rows are recomputed
//
//   - when the prompt list is notified (an edit, a delete, a create);
//   - when the list announces a change of its own (VecEntityEvent: a load
//     replaces it whole); such a burst only marks the rows stale, and
//     refresh_if_stale recomputes them once, before the next frame reads
//     them;
//   - when the search field's text changes (not on focus or blur).
//
// Each recompute notifies the store. A row is the prompt's four cells in
// column order (the index cell, name, content, none for the actions) and
// its id. The search (xmodels::prompts_from_search_text) matches names only,
// best score first, equal scores in list order; the text is taken as typed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "headless/data_grid/column.h"
#include "lomira_ai_chat/xmodels/prompt.h"
#include "lomira_ui/components/text_input.h"
#include "xvalue/value.h"
#include "zuda/Forward.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/model/vec_entity.h"
#include "zuda/subscription/subscription.h"

namespace lomira_ai_chat::settings {

using PromptList = zuda::model::VecEntity<xmodels::Prompt>;

// One row of the prompts grid.
struct PromptRow {
  // ix (the prompt's id), name, content, and no value for the actions.
  std::vector<std::optional<xvalue::Value>> cells;
  std::int64_t id = 0;

  friend bool operator==(const PromptRow&, const PromptRow&) = default;
};

// The grid's columns: "ix" (the row number, 50 px), "name" ("Name", 100 px),
// "content" ("Content", 230 px), "actions" (no title, 100 px); all text,
// all resizable.
std::vector<headless::data_grid::Column> prompt_columns();

// The rows of `prompts` for `search_text`.
std::vector<PromptRow> prompt_rows_from_search_text(std::span<const xmodels::Prompt> prompts,
                                                    std::string_view search_text);

class PromptStore {
 public:
  static constexpr std::string_view type_name = "lomira_ai_chat::settings::prompt_store::PromptStore";

  PromptStore(PromptList prompts, zuda::entity::Entity<lomira_ui::components::TextField> search,
              zuda::entity::Context<PromptStore>& cx);

  std::span<const PromptRow> rows() const { return rows_; }
  const std::vector<headless::data_grid::Column>& columns() const { return columns_; }

  // Recomputes the rows, without a notification, when a change of the list
  // marked them stale: the frame being drawn reads them next.
  void refresh_if_stale(zuda::app::App& app);

 private:
  void recompute(zuda::entity::Context<PromptStore>& cx);
  void recompute_rows(zuda::app::App& app);

  PromptList prompts_;
  zuda::entity::Entity<lomira_ui::components::TextField> search_;
  std::vector<PromptRow> rows_;
  std::vector<headless::data_grid::Column> columns_;
  bool stale_ = false;
  std::vector<zuda::subscription::Subscription> subscriptions_;
};

}  // namespace lomira_ai_chat::settings
