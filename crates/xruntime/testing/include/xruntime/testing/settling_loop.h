#pragma once

// SettlingLoop: the main thread's loop for tests of the application's
// windows. The test runs it to one point, "idle", instead of waiting for a
// sign it chose: the program's queued work has run and nothing it started is
// still under way.
//
//   xruntime::testing::SettlingLoop loop(runtime_clock);
//   ... a TestPlatform over loop.dispatcher(), the runtime on runtime_clock
//   ... and loop.task_watch() ...
//   loop.run_until_idle();             // the click's work has run to its end
//   loop.advance_clock(500ms);         // a blink, a debounce, a toast's time
//
// What runs where:
//   - the main queue runs on the test's thread, only inside run_until_idle()
//     and advance_clock(), in the order it was queued;
//   - background jobs run at once on real threads of the loop's own pool;
//   - the dispatcher's timers run on a virtual clock that moves only in
//     advance_clock(), which moves the runtime's clock (a TestClock) by the
//     same amount, so the runtime's limits run out together with the
//     window's timers.
//   - the runtime's tasks run on its real workers.
//
// Idle means: the main queue is empty, no background job is queued or
// running, and no task the runtime was given is under way: the runtime on
// the loop has its task_watch(), whose token each task's job keeps until the
// task has ended and whoever awaited it has taken its output (so what that
// wakes is queued by then). A service the program keeps for its whole life
// (an HTTP client's socket loop) is started in start_uncounted(). The loop
// never sleeps and never reads a clock to decide: it blocks until a job is
// queued for the main thread, a background job ends or a token is dropped,
// and looks again. kHang only stops a test that would hang.
//
// "Main thread" is the thread that created the loop. Other threads may
// dispatch into it. Destroying it drops the main queue and the timers not
// fired, and joins the background threads.

#include <chrono>
#include <functional>
#include <memory>

#include "xruntime/runtime.h"
#include "xruntime/testing/test_clock.h"
#include "zuda/executor/dispatcher.h"

namespace xruntime::testing {

class SettlingLoop {
  class Core;

 public:
  // Virtual: the clock moves only as described above. Real: it runs with the
  // steady clock (and advance_clock moves it further), its timers fire when
  // due while the loop runs or a thread blocks, and run_until waits for them
  // instead of moving the clock - for tests that mean time to pass.
  enum class Time { Virtual, Real };

  explicit SettlingLoop(std::shared_ptr<TestClock> runtime_clock, Time time = Time::Virtual);
  ~SettlingLoop();
  SettlingLoop(const SettlingLoop&) = delete;
  SettlingLoop& operator=(const SettlingLoop&) = delete;

  std::shared_ptr<zuda::executor::PlatformDispatcher> dispatcher() const;

  // For the runtime on this loop (xruntime::init): idle waits for the tasks
  // it is given.
  TaskWatch task_watch() const;

  // Runs `start` with the tasks spawned meanwhile, on any thread, left out
  // of the count: for a service the program keeps for as long as it runs,
  // started before the test (an HTTP client's socket loop, waiting for
  // work). The program is expected to be idle around it.
  void start_uncounted(const std::function<void()>& start);

  // While the returned token lives, the runtime's work does not keep the
  // program from idle: for a test that holds work under way on purpose (a
  // reply held at a gate of its server), idle means the main queue and the
  // background threads are done.
  class HeldRuntime {
   public:
    explicit HeldRuntime(std::shared_ptr<Core> core);
    HeldRuntime(HeldRuntime&&) noexcept = default;
    HeldRuntime& operator=(HeldRuntime&&) = delete;
    ~HeldRuntime();

   private:
    std::shared_ptr<Core> core_;
  };
  [[nodiscard]] HeldRuntime hold_runtime() { return HeldRuntime(core_); }

  // Runs the main queue until the program is idle (above). False, with a
  // test failure's worth of explanation left to the caller, when it is not
  // idle after kHang.
  [[nodiscard]] bool run_until_idle();
  // Runs until idle, then moves the virtual clock forward by `duration`,
  // stopping at each timer deadline on the way to fire the timers due then
  // and run until idle again; the runtime's clock moves with it.
  [[nodiscard]] bool advance_clock(std::chrono::nanoseconds duration);
  // Runs the program until `holds` (asked on the main thread between jobs,
  // outside them): it runs until idle, and while idle and `holds` is false
  // moves the clock to the next timer, as the time a user waits would; while
  // work is under way it waits for the next job or the end of one, and while
  // only held work is, the clock moves a frame (16 ms) at a time. False
  // after `bound`, which only stops a test that would hang.
  [[nodiscard]] bool run_until(const std::function<bool()>& holds, std::chrono::nanoseconds bound);

  // What a user waiting on an idle program sees: the clock moves to the next
  // timer and fires it; without one, the loop waits for a job a thread
  // outside it brings. False when neither comes within kHang.
  [[nodiscard]] bool pass_time();

  zuda::executor::Instant now() const;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace xruntime::testing
