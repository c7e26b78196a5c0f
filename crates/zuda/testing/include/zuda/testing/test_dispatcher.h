#pragma once

// A deterministic dispatcher for tests: jobs run on the test's thread, when the
// test says so, against a virtual clock.
//
//   zuda::testing::TestDispatcher dispatcher;
//   auto task = dispatcher.foreground_executor().spawn(work());
//   dispatcher.run_until_parked();     // runs every job that is ready
//   dispatcher.advance_clock(5s);      // fires due timers in deadline order
//
// Nothing runs by itself: jobs wait in the main queue (FIFO), the background
// queue and the timer list until tick(), run_until_parked() or advance_clock().
// Without a seed a tick prefers the main queue, then the oldest background job;
// with a seed it picks at random among the main queue's front and every ready
// background job (timers that fell due are background jobs), so the main queue
// keeps its order. The clock moves only in advance_clock() and while
// block_with_timeout waits on it.
//
// "Main thread" is the thread that created it. Other threads may dispatch into
// it (wakers are used from anywhere). Destroying it drops every job still
// queued, on the destroying thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "zuda/executor/background_executor.h"
#include "zuda/executor/foreground_executor.h"
#include "zuda/executor/dispatcher.h"

namespace zuda::testing {

class TestDispatcher {
 public:
  struct Options {
    std::optional<std::uint64_t> seed;
  };

  explicit TestDispatcher(Options options = {});
  ~TestDispatcher();
  TestDispatcher(const TestDispatcher&) = delete;
  TestDispatcher& operator=(const TestDispatcher&) = delete;

  std::shared_ptr<executor::PlatformDispatcher> dispatcher() const;
  executor::ForegroundExecutor foreground_executor() const { return executor::ForegroundExecutor(dispatcher()); }
  executor::BackgroundExecutor background_executor() const { return executor::BackgroundExecutor(dispatcher()); }

  executor::Instant now() const;
  // Runs one ready job; false when none is ready.
  bool tick();
  // Runs jobs until none is ready. Does not move the clock.
  void run_until_parked();
  // Runs until parked, then moves the clock forward by `duration`, stopping at
  // each timer deadline on the way to fire the timers due then and run until
  // parked again.
  void advance_clock(std::chrono::nanoseconds duration);
  std::size_t pending_timers() const;

 private:
  class Core;
  std::shared_ptr<Core> core_;
};

}  // namespace zuda::testing
