/*
 * Assembles the async runtime from a reactor, a worker pool and a pool for blocking jobs that
 * starts with the first such job, and takes them down in order. Runtime holds the Core, Handle
 * passes spawns, sleeps and watches on to it, and schedule functions reach it through weak
 * references. Tasks are listed in live_ with an abort handle until their Enlistment is destroyed;
 * shutdown aborts them and waits for that list to empty before it stops the pools.
 */
#include "xruntime/runtime.h"

#include <mutex>
#include <system_error>
#include <vector>

#include <fmt/core.h>

#include "core.h"
#include "xlog/fatal.h"
#include "xstd/allowed_cores.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace xruntime {

namespace detail {

namespace {
// The runtime of this thread's worker pool, set as the worker starts.
thread_local std::weak_ptr<Core> current_core;
// Set as a blocking thread starts.
thread_local bool blocking_thread = false;
}  // namespace

xstd::Result<std::shared_ptr<Core>> Core::start(std::size_t worker_threads, std::shared_ptr<Clock> clock,
                                                TaskWatch watch) {
  if (worker_threads == 0) return xstd::fail("the runtime needs at least one worker thread");
  auto reactor = Reactor::start(std::move(clock));
  if (!reactor) return std::unexpected(std::move(reactor).error());
  try {
    auto core = std::make_shared<Core>(std::move(*reactor), std::move(watch));
    // The pool comes after the Core because its start hook needs a weak reference to it. A strong
    // one would let each worker keep alive the Core that owns its pool.
    core->workers_.emplace(worker_threads, "runtime-worker",
                           [weak = std::weak_ptr<Core>(core)] { current_core = weak; });
    return core;
  } catch (const std::system_error& error) {
    return xstd::fail("starting the runtime's worker threads: {}", error.what());
  }
}

Core::Core(std::shared_ptr<Reactor> reactor, TaskWatch watch) : reactor_(std::move(reactor)), watch_(std::move(watch)) {}

// Null on threads other than the workers, blocking threads included, and once the Core is gone.
std::shared_ptr<Core> Core::current() { return current_core.lock(); }

Core::~Core() { shut_down(); }

bool Core::enlist(std::uint64_t id, AbortHandle abort) {
  std::lock_guard guard(lock_);
  // Checked under the lock that shut_down holds while it copies live_, so a task is either refused
  // here or among those aborted.
  if (closing_) return false;
  live_.emplace(id, std::move(abort));
  return true;
}

void Core::delist(std::uint64_t id) {
  bool drained = false;
  {
    std::lock_guard guard(lock_);
    // Only the removal that empties the list during shutdown notifies: with two tasks left, the
    // first delist stays silent and the second wakes shut_down. An id already gone erases nothing.
    drained = live_.erase(id) > 0 && closing_ && live_.empty();
  }
  if (drained) drained_.notify_all();
}

void Core::schedule_blocking(zuda::future::Runnable runnable) {
  std::unique_lock guard(blocking_lock_);
  if (blocking_closed_) {
    guard.unlock();
    return;  // the runnable is dropped here, after the lock
  }
  if (!blocking_) {
    try {
      blocking_ = std::make_unique<zuda::platform::ThreadPool>(kBlockingThreads, "runtime-blocker",
                                                               [] { blocking_thread = true; });
    } catch (const std::system_error& error) {
      xlog::fatal(fmt::format("starting the runtime's blocking threads: {}", error.what()));
    }
  }
  // Still under the lock: shut_down moves the pool out under it, so the pool cannot disappear
  // between the check and the push.
  blocking_->push(std::move(runnable));
}

void Core::shut_down() {
  // A pool thread would end up waiting for itself, so both pools are ruled out before anything
  // changes.
  if (workers_ && workers_->is_pool_thread()) xlog::fatal("the async runtime was shut down by one of its own worker threads");
  {
    std::lock_guard guard(blocking_lock_);
    if (blocking_ && blocking_->is_pool_thread()) {
      xlog::fatal("the async runtime was shut down by one of its own blocking threads");
    }
  }
  std::vector<AbortHandle> live;
  {
    std::lock_guard guard(lock_);
    // A second caller returns at once, even while the first is still draining.
    if (closing_) return;
    closing_ = true;
    // The handles are copied so that the aborts run without lock_, which delist needs.
    live.reserve(live_.size());
    for (const auto& [id, abort] : live_) live.push_back(abort);
  }
  // Each frame is destroyed by a worker; destroying one may abort others.
  for (const auto& abort : live) abort.abort();
  {
    std::unique_lock guard(lock_);
    drained_.wait(guard, [&] { return live_.empty(); });
  }
  // No task is left to run: anything still queued belongs to none and is dropped.
  if (workers_) workers_->shut_down();
  std::unique_ptr<zuda::platform::ThreadPool> blocking;
  {
    std::lock_guard guard(blocking_lock_);
    blocking_closed_ = true;
    // Taken out so that the pool is stopped without blocking_lock_. A blocking job that schedules
    // another needs that lock; it then finds blocking_closed_ set and its runnable is dropped.
    blocking = std::move(blocking_);
  }
  if (blocking) blocking->shut_down();
  // Comes last, so that work finishing on either pool still has a running reactor.
  reactor_->shut_down();
}

Enlistment::~Enlistment() {
  if (const auto core = core_.lock()) core->delist(id_);
}

}  // namespace detail

bool on_blocking_thread() { return detail::blocking_thread; }

// ---- Handle -----------------------------------------------------------------

std::optional<Handle> Handle::try_current() {
  auto core = detail::Core::current();
  if (!core) return std::nullopt;
  return Handle(std::move(core));
}

std::uint64_t Handle::next_task_id() const { return core_->next_task_id(); }

bool Handle::enlist(std::uint64_t id, AbortHandle abort) const { return core_->enlist(id, std::move(abort)); }

// Each is made for one spawn, and the job keeps it for its life: the
// watch's token rides in it.
// Without a core the runnable is dropped where it is scheduled; no task of a
// runtime outlives its shutdown, so that does not happen.
zuda::future::ScheduleFn Handle::schedule() const {
  // The reference is weak because a job waiting in a pool's queue would otherwise keep alive the
  // Core that owns the pool.
  return [core = std::weak_ptr<detail::Core>(core_), watched = core_->watch_spawn()](zuda::future::Runnable runnable) {
    if (const auto alive = core.lock()) alive->schedule(std::move(runnable));
  };
}

zuda::future::ScheduleFn Handle::schedule_blocking() const {
  return [core = std::weak_ptr<detail::Core>(core_), watched = core_->watch_spawn()](zuda::future::Runnable runnable) {
    if (const auto alive = core.lock()) alive->schedule_blocking(std::move(runnable));
  };
}

Clock::Instant Handle::now() const { return core_->reactor()->clock()->now(); }

const std::shared_ptr<Clock>& Handle::clock() const { return core_->reactor()->clock(); }

Sleep Handle::sleep(std::chrono::nanoseconds duration) const {
  // The deadline is fixed by this call on the runtime's clock, not by the first poll, so time
  // spent before polling counts.
  return sleep_until(zuda::executor::deadline_after(now(), duration));
}

Sleep Handle::sleep_until(Clock::Instant deadline) const { return Sleep(core_->reactor(), deadline); }

xstd::Result<IoWatch> Handle::watch(int fd, IoWatch::Interest interest) const {
  const auto& reactor = core_->reactor();
  // A failed registration returns its error from here, so an IoWatch is made only for an id the
  // reactor knows.
  const std::uint64_t id = XTRY(reactor->add_watch(fd, interest));
  return IoWatch(reactor, id, fd);
}

// ---- Runtime ----------------------------------------------------------------

Runtime::Runtime(std::size_t worker_threads) : Runtime(worker_threads, std::make_shared<SteadyClock>()) {}

Runtime::Runtime(std::size_t worker_threads, std::shared_ptr<Clock> clock, TaskWatch watch) {
  auto core = detail::Core::start(worker_threads, std::move(clock), std::move(watch));
  if (!core) xlog::fatal(fmt::format("runtime should be initialized: {}", core.error().report()));
  core_ = std::move(*core);
}

Runtime& Runtime::operator=(Runtime&& other) noexcept {
  if (this != &other) {
    // The runtime held so far is shut down before its core is replaced; the check above keeps a
    // self-move from ending it.
    shut_down();
    core_ = std::move(other.core_);
  }
  return *this;
}

Runtime::~Runtime() { shut_down(); }

void Runtime::shut_down() {
  // A moved-from Runtime has no core and nothing to end.
  if (core_) core_->shut_down();
}

std::size_t application_worker_threads(const cpu_set_t& allowed_cores) {
  return xstd::threads_per_core(allowed_cores, 2, 5);
}

void init(zuda::App& app) { init(app, std::make_shared<SteadyClock>()); }

void init(zuda::App& app, std::shared_ptr<Clock> clock, TaskWatch watch) {
  app.set_global(Runtime(application_worker_threads(xstd::allowed_cores()), std::move(clock), std::move(watch)));
}

}  // namespace xruntime
