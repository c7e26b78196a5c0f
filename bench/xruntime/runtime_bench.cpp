// Costs of the async runtime's way back to the main thread: many runtime tasks
// bridged to main-thread jobs, the latency of one hop from a runtime task to
// the main thread (through a channel, and through the bridge's Task), and a
// full round trip through the bridge.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "xruntime/channel.h"
#include "xruntime/runtime.h"
#include "xruntime/spawn_runtime.h"
#include "xruntime/testing/loop_app.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/platform/linux/linux_dispatcher.h"

namespace {

using Clock = std::chrono::steady_clock;
using zuda::App;
using zuda::AppManager;
using zuda::WeakApp;
using zuda::future::Future;
using zuda::future::Task;
using zuda::platform::LinuxDispatcher;

using Application = xruntime::testing::LoopApp;

Future<std::int64_t> square(std::int64_t value) { co_return value * value; }

Future<void> count_down(Task<xstd::Result<std::int64_t>> result, std::int64_t* remaining, LinuxDispatcher* loop) {
  benchmark::DoNotOptimize(co_await std::move(result));
  if (--*remaining == 0) loop->stop();
}

// N runtime tasks spawned from the main thread, each result awaited by its
// own main-thread job; the loop runs until the last one has arrived.
void BM_RuntimeTasksBridgedToMain(benchmark::State& state) {
  Application application;
  for (auto _ : state) {
    std::int64_t remaining = state.range(0);
    application.update([&](App& app) {
      for (std::int64_t i = 0; i < state.range(0); ++i) {
        app.spawn([result = xruntime::spawn_runtime(app, square(i)), &remaining,
                   loop = &application.loop](WeakApp) mutable {
             return count_down(std::move(result), &remaining, loop);
           }).detach();
      }
    });
    application.loop.run();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RuntimeTasksBridgedToMain)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The runtime side of a hop: waits for the main thread's go, then sends the
// moment it sends.
Future<void> stamp_on_request(xruntime::Channel<int>::Receiver go, xruntime::Channel<Clock::time_point>::Sender stamps) {
  while (const auto request = co_await go.recv()) stamps.send(Clock::now());
}

Future<void> one_hop(xruntime::Channel<int>::Sender* go, xruntime::Channel<Clock::time_point>::Receiver* stamps,
                     std::optional<Clock::duration>* hop, LinuxDispatcher* loop) {
  go->send(1);
  const auto sent = co_await stamps->recv();
  *hop = Clock::now() - sent.value_or(Clock::now());
  loop->stop();
}

// From a runtime task's send to the main-thread job running on the value:
// the eventfd wake-up and the main queue, timed per hop.
void BM_HopRuntimeToMain(benchmark::State& state) {
  LinuxDispatcher loop = LinuxDispatcher::create().value();
  const zuda::executor::ForegroundExecutor foreground(loop.dispatcher());
  xruntime::Runtime runtime(5);
  auto [go, requests] = xruntime::Channel<int>::open();
  auto [stamp, stamps] = xruntime::Channel<Clock::time_point>::open();
  const auto stamper = runtime.spawn(stamp_on_request(std::move(requests), std::move(stamp)));  // detached when dropped
  for (auto _ : state) {
    std::optional<Clock::duration> hop;
    foreground.spawn(one_hop(&go, &stamps, &hop, &loop)).detach();
    loop.run();
    state.SetIterationTime(std::chrono::duration<double>(hop.value_or(Clock::duration::zero())).count());
  }
}
BENCHMARK(BM_HopRuntimeToMain)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The runtime task of a bridged hop: ends once the main thread says go,
// stamping the moment its output is ready.
Future<Clock::time_point> stamp_when_told(xruntime::Channel<int>::Receiver go) {
  co_await go.recv();
  co_return Clock::now();
}

Future<void> await_bridged_hop(xruntime::Channel<int>::Sender go, Task<xstd::Result<Clock::time_point>> stamped,
                               std::optional<Clock::duration>* hop, LinuxDispatcher* loop) {
  go.send(1);
  const auto ready = co_await std::move(stamped);
  *hop = Clock::now() - ready.value_or(Clock::now());
  loop->stop();
}

// From a runtime task's end to the main-thread job that awaits its
// spawn_runtime Task running on the output: what a bridged hop adds to the
// work itself, timed per hop.
void BM_HopRuntimeToMainThroughTheBridge(benchmark::State& state) {
  Application application;
  for (auto _ : state) {
    std::optional<Clock::duration> hop;
    application.update([&](App& app) {
      auto [go, told] = xruntime::Channel<int>::open();
      app.spawn([go = std::move(go), stamped = xruntime::spawn_runtime(app, stamp_when_told(std::move(told))), &hop,
                 loop = &application.loop](WeakApp) mutable {
           return await_bridged_hop(std::move(go), std::move(stamped), &hop, loop);
         }).detach();
    });
    application.loop.run();
    state.SetIterationTime(std::chrono::duration<double>(hop.value_or(Clock::duration::zero())).count());
  }
}
BENCHMARK(BM_HopRuntimeToMainThroughTheBridge)->UseManualTime()->Unit(benchmark::kMicrosecond);

Future<void> round_trips(WeakApp app, std::int64_t rounds, LinuxDispatcher* loop) {
  for (std::int64_t i = 0; i < rounds; ++i) {
    auto result = app.update([i](AppManager& manager) { return xruntime::spawn_runtime(manager.app(), square(i)); });
    if (!result) break;
    benchmark::DoNotOptimize(co_await std::move(*result));
  }
  loop->stop();
}

// A main-thread job that, N times in a row, spawns on the runtime through the
// bridge and awaits the result: main thread, runtime worker, background job
// and back.
void BM_BridgeRoundTrip(benchmark::State& state) {
  Application application;
  for (auto _ : state) {
    application.update([&](App& app) {
      app.spawn([rounds = state.range(0), loop = &application.loop](WeakApp weak) {
           return round_trips(weak, rounds, loop);
         }).detach();
    });
    application.loop.run();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BridgeRoundTrip)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
