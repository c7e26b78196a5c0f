#pragma once

// HeldButtonRepeater: keeps a drag alive while the pointer rests.
//
// A window system reports nothing while a button is held and the pointer
// stands still, yet what is being dragged (a selection scrolling at the edge
// of a list, a slider held at its end) must keep hearing of it. A platform
// window hands its pointer events through here: a move with a button held
// arms the repeater, and that same move is delivered again every period
// (16 ms) until the next move, which re-arms it with the newer event, or until
// a release or the end of the window stops it.
//
//   HeldButtonRepeater repeater(foreground, [this](const MouseMoveEvent& move) { deliver(move); });
//   repeater.moved(move);   // every move; one without a button stops it
//   repeater.stop();        // every release, the pointer leaving, a drop
//
// Life cycle: while armed, one job on the foreground executor waits on one
// timer at a time; a move only moves its deadline, so a burst of moves makes
// no work of its own. stop() and the repeater's end cancel the job at once and
// drop the callback: nothing is delivered and nothing keeps waking once the
// window that owns the repeater is gone (the one timer already armed may fall
// due once and finds nothing to do).
//
// Threads: the main thread only; the callback runs there, never inside
// moved() or stop().

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "zuda/executor/foreground_executor.h"
#include "zuda/future/task.h"
#include "zuda/mouse/mouse_event.h"

namespace zuda::platform {

class HeldButtonRepeater {
 public:
  static constexpr std::chrono::milliseconds kPeriod{16};
  using Deliver = std::move_only_function<void(const mouse::MouseMoveEvent&)>;

  HeldButtonRepeater(executor::ForegroundExecutor foreground, Deliver deliver);
  ~HeldButtonRepeater();
  HeldButtonRepeater(const HeldButtonRepeater&) = delete;
  HeldButtonRepeater& operator=(const HeldButtonRepeater&) = delete;

  // A move the window delivered: with a button held, it is repeated from one
  // period after now; without one, the repeat stops.
  void moved(const mouse::MouseMoveEvent& event);
  // Nothing more is repeated until the next move with a button held.
  void stop();
  bool repeating() const { return repeat_.has_value(); }

  struct State;

 private:
  executor::ForegroundExecutor foreground_;
  std::shared_ptr<State> state_;
  std::optional<future::Task<void>> repeat_;
};

}  // namespace zuda::platform
