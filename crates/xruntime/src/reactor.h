#pragma once

// The runtime's reactor: one thread in epoll_wait over
//   - an eventfd, written to stop it;
//   - a timerfd armed for the earliest pending timer;
//   - the watched descriptors, each registered one-shot and re-armed when its
//     watch finds nothing pending (level-triggered without spinning).
// The thread only records readiness and wakes the wakers kept for it, always
// after releasing the lock; the woken jobs run on their own executors.
//
// Timers run on the runtime's clock (xruntime/clock.h): the timerfd is armed
// for the steady moment at which that clock reads the earliest deadline, and
// armed again when the clock jumps.
//
// Timers and watches are owned by their Sleep and IoWatch; the reactor keeps a
// key and the poller's waker for each. Shutting down joins the thread and
// drops every kept waker; from then on timers never fire, watches report
// nothing and no new watch is made. Owned by the runtime's core and shared
// with every Sleep and IoWatch; it never refers to itself, so it is destroyed
// off its own thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

#include "xruntime/clock.h"
#include "xruntime/io_watch.h"
#include "xstd/error.h"
#include "zuda/future/waker.h"
#include "zuda/executor/dispatcher.h"
#include "zuda/platform/linux/file_descriptor.h"

namespace xruntime::detail {

class Reactor {
 public:
  using Instant = zuda::executor::Instant;
  using Interest = IoWatch::Interest;
  using Readiness = IoWatch::Readiness;

  static xstd::Result<std::shared_ptr<Reactor>> start(std::shared_ptr<Clock> clock);

  Reactor(std::shared_ptr<Clock> clock, zuda::platform::FileDescriptor epoll, zuda::platform::FileDescriptor stop,
          zuda::platform::FileDescriptor timer);
  Reactor(const Reactor&) = delete;
  Reactor& operator=(const Reactor&) = delete;
  ~Reactor();

  // Idempotent; never on the reactor thread.
  void shut_down();

  const std::shared_ptr<Clock>& clock() const { return clock_; }

  // Timers. `timer` is the Sleep's key, set at its first pending poll.
  bool poll_timer(Instant deadline, std::optional<std::uint64_t>& timer, const zuda::future::Waker& waker);
  void cancel_timer(Instant deadline, std::uint64_t timer);

  // Watches.
  xstd::Result<std::uint64_t> add_watch(int fd, Interest interest);
  xstd::Result<void> set_interest(std::uint64_t id, Interest interest);
  std::optional<Readiness> poll_watch(std::uint64_t id, const zuda::future::Waker& waker);
  void remove_watch(std::uint64_t id);

 private:
  using TimerKey = std::pair<Instant, std::uint64_t>;  // deadline, then the order of registration

  struct Watch {
    int fd;
    Interest interest;
    std::optional<Readiness> ready;  // found and not yet reported
    std::optional<zuda::future::Waker> waker;
    bool armed;  // registered for one more event
  };

  void serve();
  void fire_due_timers();
  // The clock jumped: timers may have fallen due without the timerfd's knowing.
  void on_clock_jump();
  void notify_watch(std::uint64_t id, std::uint32_t events);
  // With the lock held.
  void arm_timerfd();
  bool arm(std::uint64_t id, const Watch& watch, int operation);

  std::shared_ptr<Clock> clock_;
  Clock::JumpRegistration jumps_;  // set by start(), undone by shut_down()
  zuda::platform::FileDescriptor epoll_;
  zuda::platform::FileDescriptor stop_;
  zuda::platform::FileDescriptor timerfd_;

  std::mutex lock_;
  // Guarded by lock_.
  bool stopped_ = false;
  std::map<TimerKey, std::optional<zuda::future::Waker>> timers_;
  std::uint64_t next_timer_ = 0;
  std::unordered_map<std::uint64_t, Watch> watches_;
  std::uint64_t next_watch_;

  std::thread thread_;
};

}  // namespace xruntime::detail
