#include <benchmark/benchmark.h>

#include <vector>

#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace {

struct Cell {
  static constexpr std::string_view type_name = "bench::Cell";
  long value = 0;
};

// 100,000 notifications across 10,000 entities with one to three observers
// each, flushed: ten rounds of notifying every entity once, each round
// flushed (notifications of one entity coalesce within a round).
void BM_FlushNotifications(benchmark::State& state) {
  constexpr int kEntities = 10'000;
  constexpr int kRounds = 10;
  zuda::AppManager manager;
  zuda::App& app = manager.app();
  std::vector<zuda::Entity<Cell>> cells;
  std::vector<zuda::Subscription> subscriptions;
  long observed = 0;
  for (int i = 0; i < kEntities; ++i) {
    cells.push_back(app.new_entity<Cell>([](zuda::Context<Cell>&) { return Cell{}; }));
    for (int o = 0; o <= i % 3; ++o) {
      subscriptions.push_back(app.on_notify_entity(cells.back(), [&observed](zuda::AppManager&) {
        ++observed;
        return true;
      }));
    }
  }
  manager.flush_effects();
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      manager.update_app([&](zuda::AppManager&) {
        for (const auto& cell : cells) {
          cell.update(app, [](Cell& state, zuda::Context<Cell>& cx) {
            ++state.value;
            cx.notify();
          });
        }
      });
    }
  }
  benchmark::DoNotOptimize(observed);
  state.SetItemsProcessed(state.iterations() * kEntities * kRounds);
}
BENCHMARK(BM_FlushNotifications)->Unit(benchmark::kMillisecond);

}  // namespace
