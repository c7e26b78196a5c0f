/*
 * Drives a FrameTicker on a real LinuxDispatcher loop with real time, not the virtual clock. The
 * third tick stops the ticker from inside its own callback and spawns a job that ends the loop a
 * little later. That wait leaves room for a stray tick to show up and be counted.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "zuda/executor/background_executor.h"
#include "zuda/executor/foreground_executor.h"
#include "zuda/future/task.h"
#include "zuda/platform/frame_ticker.h"
#include "zuda/platform/linux/linux_dispatcher.h"

namespace zuda::platform {
namespace {

using namespace std::chrono_literals;

struct TickerRun {
  int ticks = 0;
  int ticks_off_main = 0;
  int ticks_after_stop = 0;
  bool stopped = false;
};

// Waits a few periods past the stop on the main loop, then ends it.
future::Future<void> end_after(executor::BackgroundExecutor background, LinuxDispatcher* loop,
                               std::chrono::nanoseconds wait) {
  co_await background.timer(wait);
  loop->stop();
}

TEST(FrameTickerOnTheMainLoop, TicksReachTheMainThreadWhileStartedAndNoneAfterStop) {
  LinuxDispatcher loop = LinuxDispatcher::create({.background_threads = 2}).value();
  const std::shared_ptr<executor::PlatformDispatcher> dispatcher = loop.dispatcher();
  const executor::BackgroundExecutor background(dispatcher);
  const executor::ForegroundExecutor foreground(dispatcher);
  TickerRun run;
  std::optional<future::Task<void>> ending;
  // Captures the ticker by reference while it is still being constructed, which works because the
  // callback first uses it after start().
  FrameTicker ticker(dispatcher, 1ms, [&] {
    if (run.stopped) ++run.ticks_after_stop;
    if (!dispatcher->is_main_thread()) ++run.ticks_off_main;
    if (++run.ticks < 3) return;
    ticker.stop();
    run.stopped = true;
    // Stored outside the callback because a dropped task is cancelled, and then nothing would stop
    // the loop. 20ms is twenty tick periods.
    ending.emplace(foreground.spawn(end_after(background, &loop, 20ms)));
  });
  ticker.start();
  // Blocks until end_after calls stop, so the counters are final when they are read below.
  loop.run();
  EXPECT_EQ(run.ticks, 3);
  EXPECT_EQ(run.ticks_off_main, 0);
  EXPECT_EQ(run.ticks_after_stop, 0);
  EXPECT_FALSE(ticker.running());
}

}  // namespace
}  // namespace zuda::platform
