// Costs of the task core: spawning and completing main-thread jobs, and a
// round trip from the main thread to the background pool and back.

#include <benchmark/benchmark.h>

#include "zuda/executor/background_executor.h"
#include "zuda/executor/foreground_executor.h"
#include "zuda/future/task.h"
#include "zuda/platform/linux/linux_dispatcher.h"
#include "zuda/testing/test_dispatcher.h"

namespace {

using zuda::executor::BackgroundExecutor;
using zuda::executor::ForegroundExecutor;
using zuda::future::Future;
using zuda::platform::LinuxDispatcher;

Future<void> count_down(std::int64_t* remaining, LinuxDispatcher* loop) {
  if (--*remaining == 0) loop->stop();
  co_return;
}

// Spawns N jobs on the main queue, then runs the main loop until the last one
// has completed.
void BM_ForegroundJobs_LinuxMainLoop(benchmark::State& state) {
  auto loop = LinuxDispatcher::create().value();
  const ForegroundExecutor foreground(loop.dispatcher());
  for (auto _ : state) {
    std::int64_t remaining = state.range(0);
    for (std::int64_t i = 0; i < state.range(0); ++i) foreground.spawn(count_down(&remaining, &loop)).detach();
    loop.run();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ForegroundJobs_LinuxMainLoop)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

Future<void> nothing() { co_return; }

// The same through the deterministic dispatcher: the job machinery alone,
// without the eventfd and the loop.
void BM_ForegroundJobs_TestDispatcher(benchmark::State& state) {
  zuda::testing::TestDispatcher dispatcher;
  const auto foreground = dispatcher.foreground_executor();
  for (auto _ : state) {
    for (std::int64_t i = 0; i < state.range(0); ++i) foreground.spawn(nothing()).detach();
    dispatcher.run_until_parked();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ForegroundJobs_TestDispatcher)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

Future<void> ping_pong(BackgroundExecutor background, std::int64_t rounds, LinuxDispatcher* loop) {
  for (std::int64_t i = 0; i < rounds; ++i) co_await background.spawn(nothing());
  loop->stop();
}

// A main-thread job that awaits a background job, N times: each round goes to
// the pool and back through the main queue.
void BM_PingPong_BackgroundAndMain(benchmark::State& state) {
  auto loop = LinuxDispatcher::create().value();
  const ForegroundExecutor foreground(loop.dispatcher());
  const BackgroundExecutor background(loop.dispatcher());
  for (auto _ : state) {
    foreground.spawn(ping_pong(background, state.range(0), &loop)).detach();
    loop.run();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PingPong_BackgroundAndMain)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
