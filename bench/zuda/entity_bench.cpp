#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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

// One main-thread step creates an entity and releases it (the update's flush
// drains it) while eight threads clone, upgrade and drop handles of 64 other
// entities. Each step waits for the handle operations already under way, never
// for the traffic as a whole: "worst_step_ms" is the longest of the steps.
void BM_CreateAndReleaseBesideHandleTraffic(benchmark::State& state) {
  constexpr int kThreads = 8;
  zuda::AppManager manager;
  std::vector<zuda::Entity<Point>> entities;
  for (int i = 0; i < 64; ++i) {
    entities.push_back(manager.app().new_entity<Point>([](zuda::Context<Point>&) { return Point{}; }));
  }
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&entities, &done, t] {
      for (std::size_t i = t; !done.load(std::memory_order_relaxed); i += 7) {
        zuda::Entity<Point> clone = entities[i % entities.size()];
        auto upgraded = clone.downgrade().upgrade();
        benchmark::DoNotOptimize(upgraded);
      }
    });
  }
  double worst = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    manager.update_app([](zuda::AppManager& manager) {
      auto entity = manager.app().new_entity<Point>([](zuda::Context<Point>&) { return Point{}; });
      benchmark::DoNotOptimize(entity);
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    worst = std::max(worst, seconds);
  }
  done = true;
  for (auto& thread : threads) thread.join();
  state.counters["worst_step_ms"] = worst * 1e3;
}
BENCHMARK(BM_CreateAndReleaseBesideHandleTraffic)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
