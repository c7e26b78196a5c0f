// The model picker recomputes its list at every keystroke in its search
// field: each model's "<provider> <model>" scored against the search text,
// the kept ones copied and sorted. 500 models (a large fetched OpenRouter
// list beside the built-in ones), six characters typed.

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "ai_ui/provider_model_select/search.h"

namespace {

using ai::provider::Member;
using ai::provider::Provider;
using ai::provider::ProviderModel;

std::vector<ProviderModel> models(std::size_t count) {
  const std::array<Member, 4> members = {Member::OpenAI, Member::Anthropic, Member::OpenRouter, Member::Ollama};
  const std::array<const char*, 5> families = {"GPT-4o", "Claude Sonnet", "Llama 3.1", "Mistral Large", "Qwen 2.5"};
  std::vector<ProviderModel> listed;
  for (std::size_t ix = 0; ix < count; ++ix) {
    const std::string name = fmt::format("{} {}B Instruct v{}", families[ix % families.size()], 7 + ix % 64, ix);
    listed.emplace_back(Provider(members[ix * members.size() / count], nullptr),
                        ai::api::LanguageModel{.id = xstd::SharedString(name), .name = xstd::SharedString(name)});
  }
  return listed;
}

void BM_SearchKeystroke(benchmark::State& state) {
  const std::vector<ProviderModel> listed = models(500);
  std::size_t kept = 0;
  for (auto _ : state) {
    auto shown = ai_ui::provider_model_select::provider_models_from_search_text(listed, "sonnet");
    kept = shown.size();
    benchmark::DoNotOptimize(shown);
  }
  state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
