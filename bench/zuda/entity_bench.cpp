#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace {

struct Point {
  static constexpr std::string_view type_name = "bench::Point";
  double x = 0;
  double y = 0;
};

// Creates, updates and drops a million entities, then flushes their release.
void BM_CreateUpdateDropMillion(benchmark::State& state) {
  constexpr int kEntities = 1'000'000;
  zuda::AppManager manager;
  std::vector<zuda::Entity<Point>> entities;
  entities.reserve(kEntities);
  for (auto _ : state) {
    manager.update_app([&](zuda::AppManager& manager) {
      zuda::App& app = manager.app();
      for (int i = 0; i < kEntities; ++i) {
        entities.push_back(app.new_entity<Point>([i](zuda::Context<Point>&) { return Point{double(i), 0}; }));
      }
    });
    manager.update_app([&](zuda::AppManager& manager) {
      zuda::App& app = manager.app();
      for (const auto& entity : entities) {
        entity.update(app, [](Point& point, zuda::Context<Point>&) { point.y = point.x * 2; });
      }
      entities.clear();
    });
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_CreateUpdateDropMillion)->Unit(benchmark::kMillisecond);

// Eight threads clone and drop handles of one entity.
void BM_CloneDropAcrossEightThreads(benchmark::State& state) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 100'000;
  zuda::AppManager manager;
  const auto entity = manager.app().new_entity<Point>([](zuda::Context<Point>&) { return Point{}; });
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&entity] {
        for (int i = 0; i < kRounds; ++i) {
          zuda::Entity<Point> clone = entity;
          benchmark::DoNotOptimize(clone);
        }
      });
    }
    for (auto& thread : threads) thread.join();
  }
  state.SetItemsProcessed(state.iterations() * kThreads * kRounds);
}
BENCHMARK(BM_CloneDropAcrossEightThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
