// The model picker recomputes its list at every keystroke in its search
// field: each model's "<provider> <model>" scored against the search text,
// the kept ones sorted. 500 models (a large fetched OpenRouter
// list beside the built-in ones), six characters typed.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ai_ui/provider_model_select/search.h"
#include "picker_models.h"

namespace {

using ai::provider::ProviderModel;

void BM_SearchKeystroke(benchmark::State& state) {
  std::vector<std::string> listed;
  for (const ProviderModel& model : ai_ui_bench::picker_models(500)) {
    listed.push_back(ai_ui::provider_model_select::provider_model_search_text(model));
  }
  std::size_t kept = 0;
  for (auto _ : state) {
    auto shown = ai_ui::provider_model_select::search_provider_models(listed, "sonnet");
    kept = shown.size();
    benchmark::DoNotOptimize(shown);
  }
  state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
