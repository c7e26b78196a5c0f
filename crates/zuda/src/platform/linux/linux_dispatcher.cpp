#include "zuda/platform/linux/linux_dispatcher.h"

#include "zuda/util/handler_boundary.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <deque>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/linux/timer_thread.h"
#include "xlog/fatal.h"
#include "xstd/allowed_cores.h"
#include "xstd/no_destroy.h"
#include "zuda/platform/linux/epoll_events.h"
#include "zuda/platform/linux/file_descriptor.h"
#include "zuda/platform/linux/thread_pool.h"

namespace zuda::platform {

namespace {

using epoll::errno_text;

constexpr std::uint64_t kWakeEvent = 0;  // epoll data of the eventfd; watches count from 1

// A main-thread runnable that another thread hands in after the loop has
// shut down (a background task ending late wakes a task of the main thread)
// can be neither run nor dropped: its task belongs to the main thread, whose
// loop is gone, and dropping it would run the task's destructors on the wrong
// thread. It is kept, never run, until the process ends.
void keep_until_exit(future::Runnable runnable) {
  struct Kept {
    std::mutex lock;
    std::vector<future::Runnable> runnables;
  };
  // Never destroyed: what it keeps must not be dropped at exit either.
  static xstd::NoDestroy<Kept> kept;
  std::lock_guard guard(kept->lock);
  kept->runnables.push_back(std::move(runnable));
}

std::size_t pool_size(std::size_t requested) {
  if (requested > 0) return requested;
  return LinuxDispatcher::background_threads_for(xstd::allowed_cores());
}

}  // namespace

class LinuxDispatcher::Core final : public executor::PlatformDispatcher {
 public:
  Core(FileDescriptor epoll, FileDescriptor wake, std::size_t background_threads)
      : epoll_(std::move(epoll)),
        wake_(std::move(wake)),
        pool_(background_threads),
        timers_([this](future::Runnable due) { pool_.push(std::move(due)); }) {}

  // PlatformDispatcher

  bool is_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

  void dispatch(future::Runnable runnable, std::optional<executor::SpawnTag>) override { pool_.push(std::move(runnable)); }

  void dispatch_on_main_thread(future::Runnable runnable) override {
    bool was_empty = false;
    {
      std::lock_guard guard(main_lock_);
      if (main_closed_) {
        if (!is_main_thread()) keep_until_exit(std::move(runnable));
        return;  // on the main thread: dropped on return, outside the lock
      }
      was_empty = main_queue_.empty();
      main_queue_.push_back(std::move(runnable));
    }
    // The loop drains everything it finds, so only the first runnable of a
    // batch needs to wake it.
    if (was_empty) signal();
  }

  void dispatch_after(std::chrono::nanoseconds delay, future::Runnable runnable) override {
    timers_.push(executor::deadline_after(now(), delay), std::move(runnable));
  }

  // Main loop

  xstd::Result<WatchId> watch(int fd, Interest interest, WatchCallback on_ready, xlog::Location caller) {
    require_main_thread("watch");
    const std::uint64_t id = next_watch_++;
    epoll_event event{};
    event.events = epoll::event_mask(interest);
    event.data.u64 = id;
    if (::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd, &event) != 0) {
      return xstd::fail("watching descriptor {}: {}", fd, errno_text(errno));
    }
    watches_.emplace(id, Watch{fd, std::make_shared<WatchCallback>(std::move(on_ready)), caller});
    return WatchId{id};
  }

  void unwatch(WatchId id) {
    require_main_thread("unwatch");
    const auto found = watches_.find(static_cast<std::uint64_t>(id));
    if (found == watches_.end()) return;
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, found->second.fd, nullptr);
    watches_.erase(found);
  }

  void run() noexcept {
    require_main_thread("run");
    if (running_) xlog::fatal("the main loop is already running");
    running_ = true;
    while (!stop_requested_.load(std::memory_order_acquire)) turn(-1);
    stop_requested_.store(false, std::memory_order_release);
    running_ = false;
  }

  bool run_once(std::chrono::milliseconds max_wait) noexcept {
    require_main_thread("run_once");
    if (running_) xlog::fatal("run_once called while the main loop is running");
    if (stop_requested_.load(std::memory_order_acquire)) return false;
    running_ = true;
    const bool served = turn(static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
        max_wait.count(), 0, std::numeric_limits<int>::max())));
    running_ = false;
    return served;
  }

  void before_wait(std::move_only_function<void()> hook) {
    require_main_thread("before_wait");
    before_wait_ = hook ? std::make_shared<std::move_only_function<void()>>(std::move(hook)) : nullptr;
  }

  void stop() {
    stop_requested_.store(true, std::memory_order_release);
    signal();
  }

  void shut_down() {
    // Timers first: they hand runnables to the pool.
    auto never_due = timers_.shut_down();
    auto never_run = pool_.shut_down();
    std::deque<future::Runnable> main;
    {
      std::lock_guard guard(main_lock_);
      main_closed_ = true;
      main.swap(main_queue_);
    }
    watches_.clear();
    before_wait_.reset();
    // The runnables are dropped here; jobs they cancel are dropped at once.
  }

 private:
  struct Watch {
    int fd;
    // Shared so that a callback may unwatch itself while it runs.
    std::shared_ptr<WatchCallback> on_ready;
    xlog::Location registered_at;
  };

  // One turn: waits up to `idle_timeout_ms` (-1: without end) unless the main
  // queue already holds work, serves the ready descriptors and what the queue
  // held, then the before-wait hook. Answers whether anything was served.
  bool turn(int idle_timeout_ms) {
    std::array<epoll_event, 32> events{};
    const bool queued = !main_queue_empty();
    const int timeout = queued ? 0 : idle_timeout_ms;
    int count = ::epoll_wait(epoll_.get(), events.data(), static_cast<int>(events.size()), timeout);
    if (count < 0) {
      if (errno != EINTR) xlog::fatal(fmt::format("waiting for main loop events: {}", errno_text(errno)));
      count = 0;
    }
    for (int i = 0; i < count && !stop_requested_.load(std::memory_order_acquire); ++i) {
      if (events[i].data.u64 == kWakeEvent) {
        drain_wake();
      } else {
        notify_watch(events[i]);
      }
    }
    run_main_queue();
    if (before_wait_ && !stop_requested_.load(std::memory_order_acquire)) {
      // Shared, so the hook may replace itself while it runs.
      const auto hook = before_wait_;
      (*hook)();
    }
    return queued || count > 0;
  }

  void require_main_thread(std::string_view operation) const {
    if (!is_main_thread()) xlog::fatal(fmt::format("main loop {} called off the main thread", operation));
  }

  void signal() {
    const std::uint64_t one = 1;
    // A full counter already wakes the loop, so a failed write loses nothing.
    [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof one);
  }

  void drain_wake() {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(wake_.get(), &count, sizeof count);
  }

  void notify_watch(const epoll_event& event) {
    const auto found = watches_.find(event.data.u64);
    if (found == watches_.end()) return;  // unwatched by an earlier callback
    const auto on_ready = found->second.on_ready;
    util::run_handler(found->second.registered_at, *on_ready, epoll::readiness(event.events));
  }

  bool main_queue_empty() {
    std::lock_guard guard(main_lock_);
    return main_queue_.empty();
  }

  // Runs what is queued now, in order; what those runnables queue waits for the
  // next round, after the descriptors have been looked at.
  void run_main_queue() {
    std::size_t budget = 0;
    {
      std::lock_guard guard(main_lock_);
      budget = main_queue_.size();
    }
    while (budget-- > 0 && !stop_requested_.load(std::memory_order_acquire)) {
      std::optional<future::Runnable> next;
      {
        std::lock_guard guard(main_lock_);
        if (main_queue_.empty()) return;
        next.emplace(std::move(main_queue_.front()));
        main_queue_.pop_front();
      }
      std::move(*next).run();
    }
  }

  const std::thread::id main_thread_ = std::this_thread::get_id();
  FileDescriptor epoll_;
  FileDescriptor wake_;

  std::mutex main_lock_;
  std::deque<future::Runnable> main_queue_;
  bool main_closed_ = false;

  std::atomic<bool> stop_requested_ = false;
  bool running_ = false;                               // main thread only
  std::unordered_map<std::uint64_t, Watch> watches_;  // main thread only
  std::shared_ptr<std::move_only_function<void()>> before_wait_;  // main thread only
  std::uint64_t next_watch_ = kWakeEvent + 1;

  ThreadPool pool_;
  linux_impl::TimerThread timers_;
};

std::size_t LinuxDispatcher::background_threads_for(const cpu_set_t& allowed_cores) {
  return xstd::threads_per_core(allowed_cores, 2, std::numeric_limits<std::size_t>::max());
}

xstd::Result<LinuxDispatcher> LinuxDispatcher::create(Options options) {
  FileDescriptor epoll(::epoll_create1(EPOLL_CLOEXEC));
  if (!epoll) return xstd::fail("creating the main loop's epoll: {}", errno_text(errno));
  FileDescriptor wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake) return xstd::fail("creating the main loop's eventfd: {}", errno_text(errno));
  if (!epoll::add_readable(epoll.get(), wake.get(), kWakeEvent)) {
    return xstd::fail("watching the main loop's eventfd: {}", errno_text(errno));
  }
  try {
    return LinuxDispatcher(
        std::make_shared<Core>(std::move(epoll), std::move(wake), pool_size(options.background_threads)));
  } catch (const std::system_error& error) {
    return xstd::fail("starting the dispatcher's threads: {}", error.what());
  }
}

LinuxDispatcher& LinuxDispatcher::operator=(LinuxDispatcher&& other) noexcept {
  if (this != &other) {
    if (core_) core_->shut_down();
    core_ = std::move(other.core_);
  }
  return *this;
}

LinuxDispatcher::~LinuxDispatcher() {
  if (core_) core_->shut_down();
}

std::shared_ptr<executor::PlatformDispatcher> LinuxDispatcher::dispatcher() const { return core_; }

xstd::Result<LinuxDispatcher::WatchId> LinuxDispatcher::watch(int fd, Interest interest, WatchCallback on_ready,
                                                              xlog::Location caller) {
  return core_->watch(fd, interest, std::move(on_ready), caller);
}

void LinuxDispatcher::unwatch(WatchId id) { core_->unwatch(id); }

void LinuxDispatcher::before_wait(std::move_only_function<void()> hook) { core_->before_wait(std::move(hook)); }

void LinuxDispatcher::run() { core_->run(); }

bool LinuxDispatcher::run_once(std::chrono::milliseconds max_wait) { return core_->run_once(max_wait); }

void LinuxDispatcher::stop() { core_->stop(); }

}  // namespace zuda::platform
