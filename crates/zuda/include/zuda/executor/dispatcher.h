#pragma once

// The dispatcher is how the executors reach the operating system's work
// queues. They own no queue and no thread: every runnable they make goes to
// the dispatcher, which runs it later on the proper thread.
//
//   main queue   - the main thread's loop runs its runnables one at a time, in
//                  the order they were queued (FIFO), between its other events;
//   background   - a pool of threads runs runnables, any number at once;
//   delayed      - a runnable is put on the background queue once a delay has
//                  passed.
//
// "Main thread" is the thread that created the dispatcher. All operations may
// be called from any thread and never run the runnable inline. Executors and
// jobs share the dispatcher through a std::shared_ptr; whoever creates it keeps
// its queues and threads and shuts them down (the Linux dispatcher, the test
// dispatcher).

#include <chrono>
#include <cstdint>
#include <optional>

#include "zuda/future/runnable.h"

namespace zuda::future {
class Parker;
}

namespace zuda::executor {

using Instant = std::chrono::steady_clock::time_point;

// The moment `delay` after `now`, saturating: a negative delay gives `now`, one
// past the clock's range gives Instant::max().
inline Instant deadline_after(Instant now, std::chrono::nanoseconds delay) {
  if (delay <= std::chrono::nanoseconds::zero()) return now;
  const std::chrono::nanoseconds room = Instant::max() - now;
  return delay < room ? now + delay : Instant::max();
}

// An optional label a spawner may give a background runnable; dispatchers are
// free to ignore it.
enum class SpawnTag : std::uint64_t {};

class PlatformDispatcher {
 public:
  virtual ~PlatformDispatcher() = default;

  virtual bool is_main_thread() const = 0;
  virtual void dispatch(future::Runnable runnable, std::optional<SpawnTag> tag) = 0;
  virtual void dispatch_on_main_thread(future::Runnable runnable) = 0;
  virtual void dispatch_after(std::chrono::nanoseconds delay, future::Runnable runnable) = 0;
  // The dispatcher's monotonic clock; timers and deadlines are measured on it.
  virtual Instant now() const { return std::chrono::steady_clock::now(); }

  // Blocks the calling thread until `parker` is unparked (true) or the clock
  // reaches `deadline` (false). The default parks the thread; a dispatcher with
  // a virtual clock runs its own background work and moves its clock instead.
  virtual bool park(future::Parker& parker, Instant deadline);
};

}  // namespace zuda::executor
