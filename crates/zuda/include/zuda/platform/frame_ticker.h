#pragma once

// FrameTicker: paces one window's frames at its display's refresh rate. A
// job on the dispatcher's timers (on Linux its timer thread is the clock)
// ticks once per period and only wakes the main loop; there the tick callback
// (the window's frame request) runs, once per wake-up.
//
//   FrameTicker ticker(dispatcher, FrameTicker::period_for(display_rate),
//                      [window] { window->request_frame(); });
//   ticker.start();   // on map
//   ticker.stop();    // on unmap: no more wake-ups at all
//
// Rules:
//   - Deadlines are locked to the start: tick n is due at start + n periods.
//     A late tick does not queue the ones it missed: the next deadline is the
//     first one after the moment the tick was handled.
//   - Ticks that arrive while the main loop is busy merge: however many came
//     since the callback last ran, it runs once.
//   - start, stop and destruction happen on the main thread ("main thread" as
//     the dispatcher defines it); the callback runs there too, never after
//     stop() has returned. A stopped ticker arms no timer and wakes nothing
//     (a timer armed before stop may still fall due once, on the timer
//     thread, and finds nothing to do).

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "zuda/future/task.h"
#include "zuda/executor/dispatcher.h"

namespace zuda::platform {

namespace detail {
class TickSignal;  // the merging wake-up from the timers to the main thread
}

class FrameTicker {
 public:
  using OnTick = std::move_only_function<void()>;

  // The rate used when the display does not report one.
  static constexpr float kDefaultRefreshRate = 60.0f;
  // One period of `refresh_rate` frames a second (kDefaultRefreshRate when
  // it is unknown, not positive or not finite), rounded to the nanosecond.
  static std::chrono::nanoseconds period_for(std::optional<float> refresh_rate);

  // Stopped until start().
  FrameTicker(std::shared_ptr<executor::PlatformDispatcher> dispatcher, std::chrono::nanoseconds period, OnTick on_tick);
  ~FrameTicker();
  FrameTicker(const FrameTicker&) = delete;
  FrameTicker& operator=(const FrameTicker&) = delete;

  // Ticks from now on, the first one period from now; nothing when running.
  void start();
  // No tick reaches the callback from now on; nothing when stopped.
  void stop();
  // Ticks every `period` from now on (the window moved to a display of
  // another rate); a running ticker starts over, its first tick one new
  // period from now.
  void set_period(std::chrono::nanoseconds period);
  bool running() const { return pacing_.has_value(); }
  std::chrono::nanoseconds period() const { return period_; }

 private:
  std::shared_ptr<executor::PlatformDispatcher> dispatcher_;
  std::chrono::nanoseconds period_;
  std::shared_ptr<OnTick> on_tick_;
  // While running: the signal, the job on the timers that raises it and the
  // main-thread job that waits for it.
  std::shared_ptr<detail::TickSignal> signal_;
  std::optional<future::Task<void>> pacing_;
  std::optional<future::Task<void>> delivery_;
};

}  // namespace zuda::platform
