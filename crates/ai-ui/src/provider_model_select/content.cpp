/*
 * Builds the picker's open list and keeps it in step with its search field. The entity function
 * makes the field and the list, subscribes to the field's events and fills the list once; each
 * later text change runs the same computation again. That computation refreshes a snapshot of the
 * models if the application's list was replaced, searches the snapshot's texts, and gives the list
 * rows that are positions into it. The cache and the rows share ownership of the snapshot, so the
 * positions stay valid even after a newer one is read.
 */
#include "ai_ui/provider_model_select/content.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ai_icons/icon_element.h"
#include "ai_ui/provider_model_select/badges.h"
#include "ai_ui/provider_model_select/search.h"
#include "geometry/length.h"
#include "geometry/rems.h"
#include "headless/menu/menu_item.h"
#include "headless/select/select_item.h"
#include "headless/text_input/text_input_state.h"
#include "headless/tooltip/tooltip.h"
#include "lomira_ui/components/popper_list.h"
#include "radix_themes/components/menu/xstyle.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/any_element.h"
#include "zuda/element/any_view.h"
#include "zuda/window/window.h"

namespace ai_ui::provider_model_select {
namespace {

using lomira_ui::components::SelectItem;
using zuda::app::App;
using zuda::element::AnyElement;
using zuda::element::into_any_element;
using zuda::window::Window;

constexpr std::uint8_t kItemVariant = 2;
constexpr std::uint8_t kAccentRole = 0;

geometry::Length rems(float value) { return geometry::Length(geometry::rems(value)); }

// What a row draws, copied out of its model so the row owns it.
struct RowLabel {
  ai::api::AiIcon icon;
  xstd::SharedString name;
  bool is_reasoning_supported;
  std::vector<ai::api::Modality> input_modalities;
  std::vector<ai::api::Modality> output_modalities;

  // Makes new elements from the stored label and leaves the label unchanged, so the item's closure
  // can call it repeatedly.
  std::vector<AnyElement> render() const {
    zuda::components::Icon provider_icon =
        zuda::element::IntoElementFor<ai_icons::Icon>::into_element(ai_icons::Icon(icon));
    provider_icon.style().margin.right = rems(0.5f);

    // The name takes the free width; a list is as wide as its widest row, so
    // the name stays on one line.
    zuda::components::Div name_box = zuda::components::div();
    name_box.style().flex_grow = 1.0f;
    name_box.style().margin.right = rems(0.75f);
    name_box.whitespace_nowrap_().child_(name);

    zuda::components::Div modalities = render_modalities(input_modalities, output_modalities);
    // Adds to the name's right margin, 0.75 + 0.5 = 1.25 rem between name and badges. It is set on
    // the empty box of a model without modalities too.
    modalities.style().margin.left = rems(0.5f);

    std::vector<AnyElement> children;
    children.push_back(into_any_element(std::move(provider_icon)));
    children.push_back(into_any_element(std::move(name_box)));
    children.push_back(into_any_element(std::move(modalities)));
    // Added even without reasoning, as an Empty, so a row has four children either way.
    children.push_back(render_features(is_reasoning_supported));
    return children;
  }
};

// The rows a search keeps, best first, each made only when the list draws
// or chooses it. The list read holds the models as they were, whatever
// becomes of the application's list meanwhile.
class ModelRows final : public headless::select::SelectRows<SelectItem> {
 public:
  // `listed` must not be null, and each position in `order` must lie within its model list;
  // neither is checked later.
  ModelRows(ListedModelsCache listed, std::vector<std::size_t> order, OnSelect on_select)
      : listed_(std::move(listed)), order_(std::move(order)), on_select_(std::move(on_select)) {}

  std::size_t count() const override { return order_.size(); }
  // Declared only, like make: ListedModels is still incomplete here, so the bodies follow its
  // definition.
  bool is_enabled(std::size_t ix) const override;
  SelectItem make(std::size_t ix, const App& app) const override;

 private:
  ListedModelsCache listed_;
  // With {7, 2}, row 0 is model 7 and row 1 is model 2.
  std::vector<std::size_t> order_;  // positions in `listed_`
  OnSelect on_select_;
};

// The faded inbox a search that keeps nothing shows, in a menu item's text.
AnyElement render_empty_state(const headless::select::SelectContentState<SelectItem>&, Window&, App& app) {
  // No real item stands behind the empty state, so a default one supplies the typography.
  const headless::menu::MenuItemState item{};
  return into_any_element(lomira_ui::components::render_empty_popper_content(
      radix_themes::components::menu::menu_item_typography_style(item, app)));
}

}  // namespace

// One reading of the model list. `texts` and `enabled` run parallel to `*models`, and `current` is
// a position in the same order, so one index serves them all. It is shared as const once read.
struct ListedModels {
  ProviderModelList models;
  std::vector<std::string> texts;  // what a search matches each by
  std::vector<bool> enabled;
  std::optional<std::size_t> current;  // the owner's model, for the ids of the picker that read them

  static ListedModels read(ProviderModelList models, const std::optional<xstd::SharedString>& provider_id,
                           const std::optional<xstd::SharedString>& model_id) {
    ListedModels listed{.models = std::move(models), .texts = {}, .enabled = {}, .current = std::nullopt};
    // Reached through `listed`, because the parameter has already been moved from.
    const std::vector<ai::provider::ProviderModel>& all = *listed.models;
    listed.texts.reserve(all.size());
    listed.enabled.reserve(all.size());
    for (const ai::provider::ProviderModel& model : all) {
      listed.texts.push_back(provider_model_search_text(model));
      listed.enabled.push_back(model.model().is_enabled());
    }
    // This depends on the picker's ids, yet a snapshot is judged stale by its list pointer alone.
    // One cache must therefore serve only one pair of ids.
    listed.current = provider_model_position(
        all.size(), [&](std::size_t ix) -> const ai::provider::ProviderModel& { return all[ix]; }, provider_id,
        model_id);
    return listed;
  }
};

namespace {

// `ix` is a row number, which order_ turns into a model position. The answer comes from the
// snapshot, without building the item.
bool ModelRows::is_enabled(std::size_t ix) const { return listed_->enabled[order_[ix]]; }

SelectItem ModelRows::make(std::size_t ix, const App&) const {
  return provider_model_select_item((*listed_->models)[order_[ix]], on_select_);
}

}  // namespace

// The closures get their own copies of the label, description, ids and callback, so the item does
// not depend on `provider_model` staying alive.
SelectItem provider_model_select_item(const ai::provider::ProviderModel& provider_model, OnSelect on_select) {
  const ai::api::Model& model = provider_model.model();
  SelectItem item = lomira_ui::components::select_item_stateful(model.name());
  // The same flag that ListedModels keeps in `enabled`. The two must agree, since the rows answer
  // is_enabled without making an item.
  item.state_mut().disabled = !model.is_enabled();
  // Depends on the description alone, so an enabled model that has one gets a tooltip too.
  if (const std::optional<xstd::SharedString>& description = model.description()) {
    item.interactivity().tooltip([description = *description](Window&, App& app) {
      return zuda::element::AnyView(headless::tooltip::text_tooltip_entity(description, app));
    });
  }
  RowLabel label{
      .icon = provider_model.provider().icon(),
      .name = model.name(),
      .is_reasoning_supported = model.is_reasoning_supported(),
      .input_modalities = model.input_modalities(),
      .output_modalities = model.output_modalities(),
  };
  return std::move(item)
      .on_children([label = std::move(label)](Window&, App&) { return label.render(); })
      .on_perform([provider_id = provider_model.provider().id(), model_id = model.id(),
                   on_select = std::move(on_select)](Window& window, App& app) {
        on_select(provider_id, model_id, window, app);
      });
}

void compute_provider_model_select_content(const std::optional<xstd::SharedString>& provider_id,
                                           const std::optional<xstd::SharedString>& model_id,
                                           const zuda::entity::Entity<Content>& content,
                                           const ProviderModels& provider_models, ListedModelsCache& listed,
                                           const zuda::entity::Entity<headless::text_field::TextField>& search_field,
                                           App& app, const OnSelect& on_select) {
  content.update(app, [&](Content& list, auto&) {
    const xstd::SharedString search_text = search_field.read(app).state_ref()->text;
    const ProviderModelList& models = provider_models.read(app);
    // Comparing pointers is enough because a list is never changed in place. The snapshot also
    // keeps its old list alive, so a new list cannot turn up at the same address.
    if (!listed || listed->models != models) {
      listed = std::make_shared<const ListedModels>(ListedModels::read(models, provider_id, model_id));
    }
    const std::vector<SearchHit> hits = search_provider_models(listed->texts, search_text.view());
    std::vector<std::size_t> order;
    order.reserve(hits.size());
    std::optional<std::size_t> focused_ix;
    for (const SearchHit& hit : hits) {
      // The size before the push is this hit's row number: with the current model at 2 and hits 7,
      // 2, the focus is row 1. An absent current model equals no position, and one the search
      // drops leaves the focus empty.
      if (hit.ix == listed->current) focused_ix = order.size();
      order.push_back(hit.ix);
    }

    // The empty branch below appends its entry, so without this reset the inboxes of successive
    // fruitless searches would pile up.
    list.reset_entries_();
    {
      // The borrow has to end with this block, because the empty branch borrows the state mutably
      // again.
      auto state = list.state()->borrow_mut();
      state->variant = headless::select::SelectVariant{kItemVariant};
      state->color_variant = kAccentRole;
      state->focused_ix = focused_ix;
    }
    list.on_style_([](zuda::style::StyleRefinement& style) { style.min_size.width = rems(12.0f); });
    list.on_top_section_([search_field](Window&, App& app) {
      return lomira_ui::components::render_top_section(app).child(search_field);
    });
    if (hits.empty()) {
      list.state()->borrow_mut()->entries.push_back(
          headless::select::SelectEntry<SelectItem>::element(render_empty_state));
      return;
    }
    // The rows take their own share of the snapshot, so replacing `listed` later does not pull the
    // models from under them.
    list.set_rows_(std::make_shared<const ModelRows>(listed, std::move(order), on_select));
  });
}

zuda::entity::Entity<Content> provider_model_select_content_entity(std::optional<xstd::SharedString> provider_id,
                                                                   std::optional<xstd::SharedString> model_id,
                                                                   ProviderModels provider_models, Window& window,
                                                                   App& app, OnSelect on_select) {
  zuda::entity::Entity<headless::text_field::TextField> search_field =
      headless::text_field::text_field_entity(window, app);
  search_field.update(app, [](headless::text_field::TextField& field, auto&) {
    auto state = field.state_ref_mut();
    state->placeholder = "Search models…";
    state->size = 1;
  });
  zuda::entity::Entity<Content> content = lomira_ui::components::select_content_entity<SelectItem>(app);
  content.update(app, [&](Content& list, auto&) { list.set_focus_handle_(search_field.read(app).focus_handle()); });

  // The field outlives no list: the list's top strip holds it, and it holds
  // the list only weakly.
  const auto listed = std::make_shared<ListedModelsCache>();
  app.subscribe<headless::text_input::TextInputEvent>(
         search_field,
         [weak = content.downgrade(), provider_id, model_id, provider_models, listed, on_select](
             const zuda::entity::Entity<headless::text_field::TextField>& field,
             const headless::text_input::TextInputEvent& event, App& app) {
           if (!std::holds_alternative<headless::text_input::TextInputEvent::Changed>(event.value)) return;
           // An event that arrives after the list is gone finds nothing to upgrade and is dropped.
           if (std::optional<zuda::entity::Entity<Content>> content = weak.upgrade()) {
             compute_provider_model_select_content(provider_id, model_id, *content, provider_models, *listed, field,
                                                   app, on_select);
           }
         })
      .detach();
  // The first fill is a direct call, as the subscription only answers later changes. It writes the
  // cache slot the subscription shares, so the first keystroke reuses this reading unless the list
  // was replaced.
  compute_provider_model_select_content(provider_id, model_id, content, provider_models, *listed, search_field, app,
                                        on_select);
  return content;
}

}  // namespace ai_ui::provider_model_select
