/*
 * Multiplexes timers and descriptor readiness onto one epoll thread for futures that poll. A poll
 * takes lock_ and either reports what has already happened or leaves its waker and arms the kernel
 * side. The thread in serve() later takes the same lock, records the event, takes the waker out
 * and wakes it once the lock is free. Shutdown sets stopped_ under that lock before it signals the
 * thread, so calls that come afterwards register nothing new.
 */
#include "reactor.h"

#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <vector>

#include <fmt/core.h>

#include "xlog/fatal.h"
#include "zuda/platform/linux/epoll_events.h"

namespace xruntime::detail {

namespace {

using zuda::future::Waker;
using zuda::platform::FileDescriptor;
using zuda::platform::epoll::add_readable;
using zuda::platform::epoll::errno_text;

// epoll data of the reactor's own descriptors; watches count on from there.
constexpr std::uint64_t kStopEvent = 0;
constexpr std::uint64_t kTimerEvent = 1;
constexpr std::uint64_t kFirstWatch = 2;

void wake_all(std::vector<Waker>& wakers) {
  for (const auto& waker : wakers) waker.wake();
}

}  // namespace

xstd::Result<std::shared_ptr<Reactor>> Reactor::start(std::shared_ptr<Clock> clock) {
  FileDescriptor epoll(::epoll_create1(EPOLL_CLOEXEC));
  if (!epoll) return xstd::fail("creating the reactor's epoll: {}", errno_text(errno));
  FileDescriptor stop(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!stop) return xstd::fail("creating the reactor's eventfd: {}", errno_text(errno));
  FileDescriptor timer(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
  if (!timer) return xstd::fail("creating the reactor's timerfd: {}", errno_text(errno));
  if (!add_readable(epoll.get(), stop.get(), kStopEvent) || !add_readable(epoll.get(), timer.get(), kTimerEvent)) {
    return xstd::fail("watching the reactor's own descriptors: {}", errno_text(errno));
  }
  try {
    // The constructor starts the thread, so the stop and timer descriptors have to be registered
    // by now. A thread that cannot be started throws system_error, which becomes a failed result
    // below.
    auto reactor = std::make_shared<Reactor>(std::move(clock), std::move(epoll), std::move(stop), std::move(timer));
    // The registration goes before the reactor does (shut_down), so the raw pointer never dangles.
    reactor->jumps_ = reactor->clock_->on_jump([raw = reactor.get()] { raw->on_clock_jump(); });
    return reactor;
  } catch (const std::system_error& error) {
    return xstd::fail("starting the reactor thread: {}", error.what());
  }
}

// thread_ is declared last and therefore initialised last: serve() may run at once and has to find
// the other members built.
Reactor::Reactor(std::shared_ptr<Clock> clock, FileDescriptor epoll, FileDescriptor stop, FileDescriptor timer)
    : clock_(std::move(clock)),
      epoll_(std::move(epoll)),
      stop_(std::move(stop)),
      timerfd_(std::move(timer)),
      next_watch_(kFirstWatch),
      thread_([this] { serve(); }) {}

Reactor::~Reactor() { shut_down(); }

// Entries stay in both maps with their wakers emptied. A later poll_timer still finds its key and
// answers pending instead of fired, and set_interest and poll_watch still find their id.
void Reactor::shut_down() {
  // Before the lock: the clock calls on_clock_jump under its own lock.
  jumps_.reset();
  std::vector<Waker> dropped;  // released after the lock
  {
    std::lock_guard guard(lock_);
    // A repeated call returns here without waiting for a join still in progress.
    if (stopped_) return;
    stopped_ = true;
    for (auto& [key, waker] : timers_) {
      if (waker) dropped.push_back(*std::exchange(waker, std::nullopt));
    }
    for (auto& [id, watch] : watches_) {
      if (watch.waker) dropped.push_back(*std::exchange(watch.waker, std::nullopt));
    }
  }
  // Nothing reads the eventfd, so its counter stays above zero and the stop is seen even if the
  // thread is busy with a batch when this is written.
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(stop_.get(), &one, sizeof one);
  if (thread_.joinable()) thread_.join();
}

void Reactor::serve() {
  ::pthread_setname_np(::pthread_self(), "runtime-reactor");
  // One wait delivers at most 64 events; descriptors beyond that are reported by the next.
  std::array<epoll_event, 64> events{};
  for (;;) {
    const int count = ::epoll_wait(epoll_.get(), events.data(), static_cast<int>(events.size()), -1);
    if (count < 0) {
      if (errno == EINTR) continue;
      xlog::fatal(fmt::format("waiting for runtime events: {}", errno_text(errno)));
    }
    for (int i = 0; i < count; ++i) {
      switch (const std::uint64_t data = events[i].data.u64) {
        case kStopEvent:
          // The rest of the batch is dropped, which loses no wake-up: shut_down took the wakers
          // before it wrote the eventfd.
          return;
        case kTimerEvent:
          fire_due_timers();
          break;
        default:
          notify_watch(data, events[i].events);
      }
    }
  }
}

// ---- Timers ---------------------------------------------------------------

bool Reactor::poll_timer(Instant deadline, std::optional<std::uint64_t>& timer, const Waker& waker) {
  std::optional<Waker> replaced;  // released after the lock
  std::lock_guard guard(lock_);
  // No key means no earlier poll was left pending. A deadline already passed completes here
  // without an entry, so there is nothing to cancel later.
  if (!timer) {
    if (clock_->now() >= deadline) return true;
    if (stopped_) return false;
    timer = next_timer_++;
    // The id keeps equal deadlines apart: two sleeps until the same moment, registered as 4 and 5,
    // have separate entries and fire in that order.
    const auto [entry, inserted] = timers_.emplace(TimerKey{deadline, *timer}, waker);
    // Only a new earliest deadline changes what the timerfd waits for. A later one gets its turn
    // when fire_due_timers has removed those before it and arms again.
    if (entry == timers_.begin()) arm_timerfd();
    return false;
  }
  const auto entry = timers_.find(TimerKey{deadline, *timer});
  if (entry == timers_.end()) return true;  // fired
  if (!stopped_) replaced = zuda::future::keep_waker(entry->second, waker);
  return false;
}

void Reactor::cancel_timer(Instant deadline, std::uint64_t timer) {
  std::optional<Waker> dropped;  // released after the lock
  std::lock_guard guard(lock_);
  const auto entry = timers_.find(TimerKey{deadline, timer});
  if (entry == timers_.end()) return;
  dropped = std::move(entry->second);
  timers_.erase(entry);
  // The timerfd may still fire for it; fire_due_timers then finds nothing due.
}

void Reactor::fire_due_timers() {
  // Reading resets the timerfd's expiration count. Left unread, it would stay readable and
  // epoll_wait would return at once, over and over.
  std::uint64_t expirations = 0;
  [[maybe_unused]] const auto read = ::read(timerfd_.get(), &expirations, sizeof expirations);
  std::vector<Waker> due;
  {
    std::lock_guard guard(lock_);
    // One clock reading serves the whole pass. With deadlines 10, 20 and 30 and now at 20, the
    // first two are erased, which poll_timer takes as fired, and the timerfd is armed for 30.
    const Instant now = clock_->now();
    while (!timers_.empty() && timers_.begin()->first.first <= now) {
      if (auto& waker = timers_.begin()->second) due.push_back(std::move(*waker));
      timers_.erase(timers_.begin());
    }
    arm_timerfd();
  }
  wake_all(due);
}

void Reactor::on_clock_jump() {
  std::lock_guard guard(lock_);
  // A moment already passed fires the timerfd at once.
  if (!stopped_) arm_timerfd();
}

void Reactor::arm_timerfd() {
  itimerspec spec{};  // all zero: disarmed
  if (!timers_.empty()) {
    const auto since_boot = std::chrono::duration_cast<std::chrono::nanoseconds>(
        clock_->steady_moment_of(timers_.begin()->first.first).time_since_epoch());
    // A zero value would disarm the timer; the earliest representable moment fires at once.
    const auto at = std::max(since_boot, std::chrono::nanoseconds(1));
    // For example, 2'500'000'000 ns becomes 2 s and 500'000'000 ns; the kernel rejects a tv_nsec
    // of a full second or more.
    spec.it_value.tv_sec = static_cast<time_t>(at.count() / 1'000'000'000);
    spec.it_value.tv_nsec = static_cast<long>(at.count() % 1'000'000'000);
  }
  if (::timerfd_settime(timerfd_.get(), TFD_TIMER_ABSTIME, &spec, nullptr) != 0) {
    xlog::fatal(fmt::format("arming the runtime's timer: {}", errno_text(errno)));
  }
}

// ---- Watches --------------------------------------------------------------

xstd::Result<std::uint64_t> Reactor::add_watch(int fd, Interest interest) {
  std::lock_guard guard(lock_);
  if (stopped_) return xstd::fail("watching descriptor {}: the async runtime has shut down", fd);
  // Ids are not reused, so an event still in the thread's batch for a removed watch cannot reach a
  // newer watch on the same descriptor number.
  const std::uint64_t id = next_watch_++;
  Watch watch{.fd = fd, .interest = interest, .ready = std::nullopt, .waker = std::nullopt, .armed = true};
  if (!arm(id, watch, EPOLL_CTL_ADD)) return xstd::fail("watching descriptor {}: {}", fd, errno_text(errno));
  // An event that comes first waits for the lock, then finds the watch.
  watches_.emplace(id, std::move(watch));
  return id;
}

xstd::Result<void> Reactor::set_interest(std::uint64_t id, Interest interest) {
  std::lock_guard guard(lock_);
  Watch& watch = watches_.at(id);
  watch.interest = interest;
  // Readiness found under the old interest must not answer the new one. A waker already kept
  // stays, and the re-registration reports a condition that holds by now.
  watch.ready.reset();
  if (stopped_) return {};
  if (!arm(id, watch, EPOLL_CTL_MOD)) {
    return xstd::fail("watching descriptor {}: {}", watch.fd, errno_text(errno));
  }
  watch.armed = true;
  return {};
}

std::optional<IoWatch::Readiness> Reactor::poll_watch(std::uint64_t id, const Waker& waker) {
  std::optional<Waker> replaced;  // released after the lock
  std::lock_guard guard(lock_);
  Watch& watch = watches_.at(id);
  // Taking the readiness leaves the watch disarmed; the next poll that finds nothing arms it
  // again. If the descriptor is still ready then, the kernel reports it once more.
  if (watch.ready) return std::exchange(watch.ready, std::nullopt);
  if (stopped_) return std::nullopt;
  replaced = zuda::future::keep_waker(watch.waker, waker);
  if (!watch.armed) {
    // A descriptor closed behind the watch's back cannot be re-armed; say so
    // rather than wait for ever.
    if (!arm(id, watch, EPOLL_CTL_MOD)) return Readiness{.error = true};
    watch.armed = true;
  }
  return std::nullopt;
}

void Reactor::remove_watch(std::uint64_t id) {
  std::optional<Waker> dropped;  // released after the lock
  std::lock_guard guard(lock_);
  const auto found = watches_.find(id);
  if (found == watches_.end()) return;
  // Fails harmlessly when the descriptor was closed already: the kernel dropped it then.
  ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, found->second.fd, nullptr);
  dropped = std::move(found->second.waker);
  watches_.erase(found);
}

void Reactor::notify_watch(std::uint64_t id, std::uint32_t events) {
  std::optional<Waker> waker;
  {
    std::lock_guard guard(lock_);
    const auto found = watches_.find(id);
    if (found == watches_.end()) return;  // removed since
    Watch& watch = found->second;
    // The kernel disabled the one-shot registration as it delivered this event, and the flag has
    // to follow or poll_watch would not re-arm it.
    watch.armed = false;
    const Readiness reported = zuda::platform::epoll::readiness(events);
    // Merged, not overwritten: readable still pending and writable reported now leave both set.
    Readiness& ready = watch.ready ? *watch.ready : watch.ready.emplace();
    ready.readable = ready.readable || reported.readable;
    ready.writable = ready.writable || reported.writable;
    ready.hang_up = ready.hang_up || reported.hang_up;
    ready.error = ready.error || reported.error;
    waker = std::exchange(watch.waker, std::nullopt);
  }
  if (waker) waker->wake();
}

// On false, errno is still that of epoll_ctl, and callers put it in their message.
bool Reactor::arm(std::uint64_t id, const Watch& watch, int operation) {
  epoll_event event{};
  event.events = zuda::platform::epoll::event_mask(watch.interest) | EPOLLONESHOT;
  event.data.u64 = id;
  return ::epoll_ctl(epoll_.get(), operation, watch.fd, &event) == 0;
}

}  // namespace xruntime::detail
