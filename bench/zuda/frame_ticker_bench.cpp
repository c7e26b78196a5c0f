// Frame pacing on the Linux main loop: how late ticks reach the main thread
// when every frame keeps the loop busy for half a period, and what a stopped
// ticker costs (it should wake nothing).
//
// Counters: lateness_p50_us and lateness_p99_us, the time from a tick's
// deadline to its callback on the main thread; wakeups_per_s of a stopped
// ticker.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "zuda/executor/background_executor.h"
#include "zuda/executor/foreground_executor.h"
#include "zuda/future/task.h"
#include "zuda/platform/frame_ticker.h"
#include "zuda/platform/linux/linux_dispatcher.h"

namespace {

using namespace std::chrono_literals;
using zuda::platform::FrameTicker;
using zuda::executor::Instant;
using zuda::platform::LinuxDispatcher;

void busy_for(std::chrono::nanoseconds duration) {
  const Instant until = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < until) {
  }
}

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[index];
}

// Two seconds of ticks at the rate (range 0, in Hz); each tick's callback
// spins for half a period, as a draw would.
void BM_TickLateness_HalfBusyMainLoop(benchmark::State& state) {
  const auto rate = static_cast<float>(state.range(0));
  const std::size_t ticks_wanted = 2 * static_cast<std::size_t>(state.range(0));
  std::vector<double> lateness_us;
  for (auto _ : state) {
    auto loop = LinuxDispatcher::create().value();
    const std::chrono::nanoseconds period = FrameTicker::period_for(rate);
    Instant start;
    FrameTicker ticker(loop.dispatcher(), period, [&] {
      const Instant now = std::chrono::steady_clock::now();
      const auto since_start = now - start;
      const Instant deadline = start + (since_start / period) * period;
      lateness_us.push_back(std::chrono::duration<double, std::micro>(now - deadline).count());
      if (lateness_us.size() == ticks_wanted) {
        loop.stop();
        return;
      }
      busy_for(period / 2);
    });
    start = std::chrono::steady_clock::now();
    ticker.start();
    loop.run();
  }
  state.counters["lateness_p50_us"] = percentile(lateness_us, 0.50);
  state.counters["lateness_p99_us"] = percentile(lateness_us, 0.99);
  state.counters["ticks"] = static_cast<double>(lateness_us.size());
}
BENCHMARK(BM_TickLateness_HalfBusyMainLoop)->Arg(60)->Arg(120)->Iterations(1)->Unit(benchmark::kMillisecond);

zuda::future::Future<void> stop_after(zuda::executor::BackgroundExecutor background, LinuxDispatcher* loop,
                                      std::chrono::nanoseconds wait) {
  co_await background.timer(wait);
  loop->stop();
}

// A ticker started and stopped at once, then the main loop served for half
// a second: the callbacks that still came, per second.
void BM_StoppedTicker_Wakeups(benchmark::State& state) {
  int ticks = 0;
  for (auto _ : state) {
    auto loop = LinuxDispatcher::create().value();
    FrameTicker ticker(loop.dispatcher(), FrameTicker::period_for(120.0f), [&] { ++ticks; });
    ticker.start();
    ticker.stop();
    const zuda::executor::BackgroundExecutor background(loop.dispatcher());
    auto ending = zuda::executor::ForegroundExecutor(loop.dispatcher()).spawn(stop_after(background, &loop, 500ms));
    loop.run();
  }
  state.counters["wakeups_per_s"] = static_cast<double>(ticks) / (0.5 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StoppedTicker_Wakeups)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
