#pragma once

// The model picker's open list: a kit select list whose top strip holds a
// search field and whose rows are the application's provider models that
// the search keeps (search.h), best match first.
//
//   root.on_popper_content([=](Window& window, App& app) {
//     return std::optional(provider_model_select_content_entity(provider_id, model_id, models, window, app,
//                                                                remember_choice));
//   })
//
// The list is made when the picker opens: the search field takes the
// focus (the list's focus handle is the field's), so typing searches and
// "up"/"down" move the highlight. Every text the field reports computes
// the rows again from the model list as it is then, nothing of the old rows
// kept; the highlight starts on the owner's current model while the search
// keeps it. The models are read once and again only when the application
// replaces its list (ListedModels); the rows are positions into the list
// read, not built items: a row is made only when the list draws or chooses it
// (SelectRows), so a keystroke over thousands of models costs their search
// and the rows in view. A row shows the provider's icon, the model's name, its modality
// badges and its reasoning badge; a disabled model (a provider without a key)
// is drawn disabled, passed over by the keys and explains itself in a
// tooltip. Choosing a row hands its provider id and model id to `on_select`;
// the list then closes. A search that keeps nothing shows a faded inbox.

#include <functional>
#include <memory>
#include <optional>

#include "ai/provider/provider.h"
#include "ai_ui/provider_model_select/provider_models.h"
#include "headless/text_field/text_field.h"
#include "lomira_ui/components/select.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"

namespace ai_ui::provider_model_select {

using Content = lomira_ui::components::SelectContent<lomira_ui::components::SelectItem>;
// `on_select(provider_id, model_id, window, app)`: the owner records the choice.
using OnSelect = std::function<void(xstd::SharedString, xstd::SharedString, zuda::window::Window&, zuda::app::App&)>;
// What a list's computation read of the model list (the list itself, each
// model's search text and whether it can be chosen, and where the owner's
// current model stands), handed from one computation to the next and read
// again only when the application has replaced its list. Null before the
// first.
struct ListedModels;
using ListedModelsCache = std::shared_ptr<const ListedModels>;

// A new list over a new search field ("Search models…", size 1), computed
// once and again at every text the field reports.
zuda::entity::Entity<Content> provider_model_select_content_entity(std::optional<xstd::SharedString> provider_id,
                                                                   std::optional<xstd::SharedString> model_id,
                                                                   ProviderModels provider_models,
                                                                   zuda::window::Window& window, zuda::app::App& app,
                                                                   OnSelect on_select);

// Fills `content` in one update of it: the search field's text as it
// stands, the rows (or the empty state) in place of every earlier entry,
// the highlight on the current model, accent variant-2 items, at least
// 12 rem wide, the field in the top strip. `listed` is what the last
// computation for these ids read, and becomes what this one did.
void compute_provider_model_select_content(const std::optional<xstd::SharedString>& provider_id,
                                           const std::optional<xstd::SharedString>& model_id,
                                           const zuda::entity::Entity<Content>& content,
                                           const ProviderModels& provider_models, ListedModelsCache& listed,
                                           const zuda::entity::Entity<headless::text_field::TextField>& search_field,
                                           zuda::app::App& app, const OnSelect& on_select);

// One model's row; a list that takes it numbers it by its position.
lomira_ui::components::SelectItem provider_model_select_item(const ai::provider::ProviderModel& provider_model,
                                                             OnSelect on_select);

}  // namespace ai_ui::provider_model_select
