#pragma once

// The dispatcher of the Linux platform and the main loop it serves.
//
// The thread that creates it is the main thread. It owns
//   - the main queue, woken through an eventfd and served by run() in order;
//   - a pool of background threads;
//   - a timer thread with a heap of deadlines, which hands due runnables to the
//     pool (so timers fire even while the main thread is busy or blocked);
//   - the descriptors the main loop watches (the X connection, for one).
// run() is one epoll over the eventfd and the watched descriptors: it runs the
// main queue's runnables and the watch callbacks on the main thread until
// stop() is called.
//
// Executors and jobs share dispatcher(). This object owns the threads: when it
// is destroyed (on the main thread) it joins them and drops every job still
// queued; later dispatches drop their runnable at once, except a main-thread
// runnable handed in from another thread, which is kept, never run, until the
// process ends (its task may only be dropped on the main thread). Stop any
// other thread that may wake main-thread jobs (a runtime's workers) before
// that, or their tasks are kept so.

#include <sched.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "xlog/location.h"
#include "xstd/error.h"
#include "zuda/executor/dispatcher.h"

namespace zuda::platform {

class LinuxDispatcher {
 public:
  struct Options {
    // 0: background_threads_for() the cores the process may run on.
    std::size_t background_threads = 0;
  };

  // The background pool's size by default: one thread per allowed core, at
  // least two.
  static std::size_t background_threads_for(const cpu_set_t& allowed_cores);

  struct Interest {
    bool readable = true;
    bool writable = false;
  };
  struct Readiness {
    bool readable = false;
    bool writable = false;
    bool hang_up = false;
    bool error = false;
  };
  using WatchCallback = std::move_only_function<void(Readiness)>;
  enum class WatchId : std::uint64_t {};

  static xstd::Result<LinuxDispatcher> create(Options options);
  static xstd::Result<LinuxDispatcher> create() { return create(Options{}); }

  LinuxDispatcher(LinuxDispatcher&&) noexcept = default;
  LinuxDispatcher& operator=(LinuxDispatcher&&) noexcept;
  ~LinuxDispatcher();

  std::shared_ptr<executor::PlatformDispatcher> dispatcher() const;

  // Main thread only. The callback runs on the main thread inside run()
  // whenever the descriptor is ready for what `interest` asks (level-triggered).
  // The caller keeps the descriptor open until it unwatches it.
  // An exception that escapes the callback stops the program naming `caller`.
  xstd::Result<WatchId> watch(int fd, Interest interest, WatchCallback on_ready,
                              xlog::Location caller = xlog::Location::current());
  void unwatch(WatchId id);

  // Main thread only. `hook` runs on the main thread on every turn of run(),
  // after the turn's work and before the loop waits again, replacing the
  // one set before; empty removes it. For a connection whose client library
  // buffers (Xlib): requests made during the turn are flushed, and events
  // it read from its descriptor meanwhile, which would not wake the loop,
  // are handled.
  void before_wait(std::move_only_function<void()> hook);

  // Main thread only. Serves the main queue and the watched descriptors until
  // stop() is called; a stop requested before run() makes it return at once.
  void run();
  // Main thread only, never inside run(). Serves one turn of the loop: waits
  // up to `max_wait` for the main queue or a watched descriptor, serves what
  // is ready, then the before-wait hook. For a caller that keeps the thread
  // between turns (a test waiting on a condition); answers whether anything
  // was served. A stop requested is left for run().
  bool run_once(std::chrono::milliseconds max_wait);
  // Any thread. run() returns after the runnable or callback in progress.
  void stop();

 private:
  class Core;
  explicit LinuxDispatcher(std::shared_ptr<Core> core) : core_(std::move(core)) {}

  std::shared_ptr<Core> core_;
};

}  // namespace zuda::platform
