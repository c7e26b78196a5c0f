// What every icon element's first paint asks of the application's asset
// source: a tabler path, answered after the own and ai tables miss.

#include <benchmark/benchmark.h>

#include "lomira_ai_chat/app_asset_manager.h"

namespace {

void BM_AppAssetManagerLoadTablerIcon(benchmark::State& state) {
  const lomira_ai_chat::AppAssetManager assets;
  for (auto _ : state) {
    auto loaded = assets.load("tabler-icons/settings.svg");
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_AppAssetManagerLoadTablerIcon);

}  // namespace
