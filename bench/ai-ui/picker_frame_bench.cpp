// The open model picker as the user drives it, with 50 and with 5,000 listed
// models: the kit select list over the radix skin, its search field in the
// top strip, on the headless platform.
//
//   hover   a pointer move from one visible row to the next: the highlight
//           moves, the frame is drawn;
//   typing  one keystroke in the search field (the six letters of "sonnet"
//           typed one by one, then the field emptied, over again): the rows
//           the text keeps computed again and the frame drawn.
//
// Goal: the same cost whatever the number of models, and p99 under the
// 8 ms frame budget. Reported: the mean per event (manual time), the 50th
// and 99th percentiles.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai_ui/provider_model_select/content.h"
#include "ai_ui/provider_model_select/trigger.h"
#include "headless/testing/popper.h"
#include "headless/testing/text_input.h"
#include "lomira_ui/xtheme/theme.h"
#include "picker_models.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app_templates.h"
#include "zuda/testing/pointer_scenario.h"

namespace {

using ai_ui::provider_model_select::Content;
using ai_ui::provider_model_select::ProviderModels;
using zuda::app::App;
using zuda::window::Window;

double percentile(std::vector<double> samples, double fraction) {
  std::ranges::sort(samples);
  const auto at = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1));
  return samples[at];
}

// The picker's trigger at (100, 500), opened, its entry animations played.
struct OpenPicker {
  std::optional<ProviderModels> models;
  headless::testing::PopperScenario scenario;

  explicit OpenPicker(std::size_t count)
      : scenario(
            [this](Window&, App&) {
              return zuda::testing::box_at(0, 0, 800, 600)
                  .child(zuda::testing::box_at(100, 500, 300, 40)
                             .child(lomira_ui::components::select_root("ProviderModelSelect")
                                        .set_popper_trigger(
                                            ai_ui::provider_model_select::provider_model_select_trigger(nullptr, 8.0f))
                                        .on_popper_content([this](Window& window, App& app) {
                                          return std::optional(
                                              ai_ui::provider_model_select::provider_model_select_content_entity(
                                                  std::nullopt, std::nullopt, *models, window, app,
                                                  [](xstd::SharedString, xstd::SharedString, Window&, App&) {}));
                                        })));
            },
            [this, count](App& app) {
              app.set_global(radix_themes::xtheme::Theme());
              app.set_global(quillet_ui::xtheme::Theme());
              app.set_global(lomira_ui::xtheme::Theme(lomira_ui::xtheme::ThemeVariant::Radix,
                                                      radix_themes::xtheme::Theme(), quillet_ui::xtheme::Theme()));
              models.emplace(ai_ui::provider_model_select::provider_models_entity(app));
              ai_ui::provider_model_select::replace_provider_models(*models, ai_ui_bench::picker_models(count), app);
            }) {
    scenario.pointer().redraw();
    const auto trigger = scenario.pointer().element_bounds({"ProviderModelSelectTrigger"});
    scenario.open(trigger->origin.x.value + 10, trigger->origin.y.value + 10);
    scenario.play(headless::testing::kPastAnimations);
  }

  // The centre of the visible row `ix`, from the last frame.
  std::optional<zuda::testing::PointerScenario::Position> row_centre(std::size_t ix) {
    const auto row = scenario.pointer().element_bounds({"SelectEntries", ix});
    if (!row) return std::nullopt;
    return zuda::testing::PointerScenario::Position{
        geometry::px(row->origin.x.value + row->size.width.value / 2),
        geometry::px(row->origin.y.value + row->size.height.value / 2)};
  }
};

void report(benchmark::State& state, const std::vector<double>& millis) {
  state.counters["p50_ms"] = percentile(millis, 0.50);
  state.counters["p99_ms"] = percentile(millis, 0.99);
  state.counters["budget_ms"] = 8;
}

void BM_PickerHoverFrame(benchmark::State& state) {
  OpenPicker picker(static_cast<std::size_t>(state.range(0)));
  const auto first = picker.row_centre(1);
  const auto second = picker.row_centre(2);
  if (!first || !second) {
    state.SkipWithError("no rows drawn");
    return;
  }
  std::vector<double> millis;
  std::size_t n = 0;
  for (auto _ : state) {
    const auto& to = n++ % 2 == 0 ? *first : *second;
    const auto start = std::chrono::steady_clock::now();
    picker.scenario.pointer().move_to(to.x.value, to.y.value);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    millis.push_back(elapsed.count() * 1000.0);
  }
  report(state, millis);
}
BENCHMARK(BM_PickerHoverFrame)->Arg(50)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PickerKeystrokeFrame(benchmark::State& state) {
  OpenPicker picker(static_cast<std::size_t>(state.range(0)));
  constexpr std::string_view kTyped = "sonnet";
  std::vector<double> millis;
  std::size_t n = 0;
  for (auto _ : state) {
    const std::size_t typed = n++ % (kTyped.size() + 1);
    const std::string text(kTyped.substr(0, typed));
    const auto start = std::chrono::steady_clock::now();
    headless::testing::InputMethod input(picker.scenario.pointer().native());
    if (!input.replace_text_in_range(xstd::Range{0, kTyped.size()}, text)) {
      state.SkipWithError("the search field has no focus");
      return;
    }
    picker.scenario.settle();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    millis.push_back(elapsed.count() * 1000.0);
  }
  report(state, millis);
}
BENCHMARK(BM_PickerKeystrokeFrame)->Arg(50)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
