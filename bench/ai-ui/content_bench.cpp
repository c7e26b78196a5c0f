// The model picker's list computed again for one keystroke, as its search
// field reports it: the 500 listed models (read at the first keystroke
// only) searched for a six-character text, the kept ones handed to the list
// as its rows (made only when drawn), replacing every earlier entry.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "ai_ui/provider_model_select/content.h"
#include "headless/testing/popper.h"
#include "headless/text_field/text_field.h"
#include "lomira_ui/components/select.h"
#include "lomira_ui/xtheme/theme.h"
#include "picker_models.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app_templates.h"
#include "zuda/testing/pointer_scenario.h"

namespace {

using ai::provider::ProviderModel;
using zuda::app::App;
using zuda::window::Window;

// Only the recomputation and the reading back of the row count are timed: themes, models, search
// field and list are made once, before the loop. The loop itself asks for no frame, so the cost of
// drawing rows stays out of the figure.
void BM_RecomputeOnKeystroke(benchmark::State& state) {
  headless::testing::PopperScenario scenario([](Window&, App&) { return zuda::testing::box_at(0, 0, 800, 600); },
                                             [](App& app) {
                                               app.set_global(radix_themes::xtheme::Theme());
                                               app.set_global(quillet_ui::xtheme::Theme());
                                               // This theme gets radix and quillet themes of its
                                               // own, built here, not the two globals set above; a
                                               // change to one of those has to be made here as
                                               // well.
                                               app.set_global(lomira_ui::xtheme::Theme(
                                                   lomira_ui::xtheme::ThemeVariant::Radix,
                                                   radix_themes::xtheme::Theme(), quillet_ui::xtheme::Theme()));
                                             });
  scenario.update([&](Window& window, App& app) {
    const ai_ui::provider_model_select::ProviderModels listed = ai_ui::provider_model_select::provider_models_entity(app);
    // The models must be in place before the loop, since the cache keeps what the first pass
    // reads. Of the 500 names, 100 hold the searched word: every fifth one, from index 1.
    ai_ui::provider_model_select::replace_provider_models(listed, ai_ui_bench::picker_models(500), app);
    auto field = headless::text_field::text_field_entity(window, app);
    // Writes the text straight into the field's state, so no input handling is involved.
    field.update(app, [](headless::text_field::TextField& search, auto&) { search.state_ref_mut()->text = "sonnet"; });
    auto content = lomira_ui::components::select_content_entity<lomira_ui::components::SelectItem>(app);
    const ai_ui::provider_model_select::OnSelect on_select = [](xstd::SharedString, xstd::SharedString, Window&,
                                                                App&) {};
    const std::optional<xstd::SharedString> provider_id = xstd::SharedString("anthropic");
    const std::optional<xstd::SharedString> model_id = xstd::SharedString("Claude Sonnet 7B Instruct v1");
    std::size_t rows = 0;
    // Lives across the iterations: declared inside the loop, it would start empty each time and
    // every pass would read the models again.
    ai_ui::provider_model_select::ListedModelsCache read;
    for (auto _ : state) {
      ai_ui::provider_model_select::compute_provider_model_select_content(provider_id, model_id, content, listed, read,
                                                                          field, app, on_select);
      rows = content.read(app).state()->borrow()->entry_count();
      benchmark::DoNotOptimize(rows);
    }
    // The count left by the last pass; each pass has the same input.
    state.counters["rows"] = static_cast<double>(rows);
  });
}
BENCHMARK(BM_RecomputeOnKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
