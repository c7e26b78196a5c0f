#include "xruntime/testing/settling_loop.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "xruntime/testing/loop_app.h"
#include "zuda/future/parker.h"
#include "zuda/platform/linux/timer_heap.h"

namespace xruntime::testing {

using zuda::executor::Instant;
using zuda::future::Runnable;
using SteadyClock = std::chrono::steady_clock;

// How far the clock moves at a time while the test holds work under way.
constexpr std::chrono::milliseconds kHeldStep{16};
// The loop's own background threads: a job counts as under way from its
// dispatch until its run has returned, and all it queued meanwhile with it.
constexpr int kBackgroundThreads = 2;

class SettlingLoop::Core final : public zuda::executor::PlatformDispatcher,
                                 public std::enable_shared_from_this<SettlingLoop::Core> {
 public:
  Core(std::shared_ptr<TestClock> runtime_clock, Time time)
      : real_time_(time == Time::Real), runtime_clock_(std::move(runtime_clock)) {
    for (int i = 0; i < kBackgroundThreads; ++i) background_.emplace_back([this] { serve_background(); });
  }

  bool is_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

  void dispatch(Runnable runnable, std::optional<zuda::executor::SpawnTag>) override {
    {
      std::lock_guard guard(lock_);
      if (closed_) return;  // dropped on return, outside the lock
      ++background_under_way_;
      background_queue_.push_back(std::move(runnable));
    }
    background_ready_.notify_one();
  }

  void dispatch_on_main_thread(Runnable runnable) override {
    {
      std::lock_guard guard(lock_);
      if (closed_) return;
      main_.push_back(std::move(runnable));
    }
    changed_.notify_all();
  }

  void dispatch_after(std::chrono::nanoseconds delay, Runnable runnable) override {
    std::unique_lock guard(lock_);
    if (closed_) return;
    const Instant deadline = zuda::executor::deadline_after(now_locked(), delay);
    if (deadline > now_locked()) {
      timers_.push(deadline, std::move(runnable));
      return;
    }
    guard.unlock();
    dispatch(std::move(runnable), std::nullopt);
  }

  Instant now() const override {
    std::lock_guard guard(lock_);
    return now_locked();
  }

  // A thread that blocks waits for real: the work it waits for runs on real
  // threads. On the virtual clock its deadline only bounds the wait; on the
  // real one the timers that come due meanwhile fire.
  bool park(zuda::future::Parker& parker, Instant deadline) override {
    if (!real_time_) {
      return parker.park_until(SteadyClock::now() + std::max(deadline - now(), std::chrono::nanoseconds::zero()));
    }
    for (;;) {
      fire_due_timers();
      if (parker.park_until(std::min(steady_moment_of(deadline), next_timer_moment()))) return true;
      if (now() >= deadline) return false;
    }
  }

  // A runtime task's token: counted from its spawn until its job is freed.
  class Counted {
   public:
    explicit Counted(std::weak_ptr<Core> loop) : loop_(std::move(loop)) {}
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    ~Counted() {
      if (const auto alive = loop_.lock()) alive->runtime_task_ended();
    }

   private:
    std::weak_ptr<Core> loop_;
  };

  std::shared_ptr<void> runtime_task_spawned() {
    {
      std::lock_guard guard(lock_);
      if (uncounted_ > 0) return nullptr;
      ++runtime_tasks_;
    }
    return std::make_shared<Counted>(weak_from_this());
  }

  void uncount(int change) {
    std::lock_guard guard(lock_);
    uncounted_ += change;
  }

  // Runs main jobs, waiting for signals, until idle or until `stop` holds
  // (asked between jobs); false when `give_up` passes first.
  enum class Settled { Idle, Stopped, Hung };
  Settled settle(const std::function<bool()>& stop, SteadyClock::time_point give_up, bool return_when_idle = true) {
    std::unique_lock guard(lock_);
    for (;;) {
      if (real_time_) {
        guard.unlock();
        fire_due_timers();
        guard.lock();
      }
      if (!main_.empty()) {
        Runnable next = std::move(main_.front());
        main_.pop_front();
        guard.unlock();
        std::move(next).run();
        guard.lock();
        continue;
      }
      if (stop) {
        guard.unlock();
        const bool held = stop();
        guard.lock();
        if (held) return Settled::Stopped;
        if (!main_.empty()) continue;
      }
      if (return_when_idle && background_under_way_ == 0 && (held_ > 0 || runtime_tasks_ == 0)) {
        return Settled::Idle;
      }
      const auto wake = real_time_ ? std::min(give_up, next_timer_moment_locked()) : give_up;
      if (changed_.wait_until(guard, wake) == std::cv_status::timeout && SteadyClock::now() >= give_up) {
        return Settled::Hung;
      }
    }
  }

  void hold(int change) {
    {
      std::lock_guard guard(lock_);
      held_ += change;
    }
    changed_.notify_all();
  }

  // Moves the clock to the next timer deadline not after `target` and hands
  // the timers due then to the background threads; false when there is none
  // (the clock then reads `target`).
  bool step_clock_towards(Instant target) {
    std::vector<Runnable> due;
    std::chrono::nanoseconds moved{0};
    bool stepped = false;
    {
      std::lock_guard guard(lock_);
      const Instant before = now_locked();
      if (timers_.empty() || timers_.next_deadline() > target) {
        move_to_locked(target);
      } else {
        move_to_locked(timers_.next_deadline());
        while (auto timer = timers_.pop_due(now_locked())) due.push_back(std::move(*timer));
        stepped = true;
      }
      moved = now_locked() - before;
    }
    if (runtime_clock_) runtime_clock_->advance(moved);
    for (Runnable& timer : due) dispatch(std::move(timer), std::nullopt);
    return stepped;
  }

  // Waits until a job is queued for the main thread (work a thread outside
  // the loop and the runtime brings); false when `give_up` passes first.
  bool await_main_job(SteadyClock::time_point give_up) {
    std::unique_lock guard(lock_);
    return changed_.wait_until(guard, give_up, [&] { return !main_.empty(); });
  }

  bool real_time() const { return real_time_; }

  // Whether the runtime has work under way that a HeldRuntime keeps from
  // counting.
  bool holding_work() const {
    std::lock_guard guard(lock_);
    return held_ > 0 && runtime_tasks_ > 0;
  }

  std::optional<Instant> next_timer() const {
    std::lock_guard guard(lock_);
    if (timers_.empty()) return std::nullopt;
    return timers_.next_deadline();
  }

  void shut_down() {
    std::deque<Runnable> main;
    std::deque<Runnable> background;
    std::vector<Runnable> timers;
    {
      std::lock_guard guard(lock_);
      closed_ = true;
      main.swap(main_);
      timers = timers_.take_all();
      background.swap(background_queue_);
    }
    background_ready_.notify_all();
    for (std::thread& thread : background_) thread.join();
    // The jobs not run are dropped here, outside the lock; dropping a job
    // may cancel others, whose runnables are then dropped at once.
  }

 private:
  Instant now_locked() const { return real_time_ ? SteadyClock::now() + ahead_ : now_; }
  void move_to_locked(Instant moment) {
    const Instant current = now_locked();
    if (moment <= current) return;
    if (real_time_) {
      ahead_ += moment - current;
    } else {
      now_ = moment;
    }
  }
  SteadyClock::time_point steady_moment_of(Instant moment) const {
    std::lock_guard guard(lock_);
    return real_time_ ? moment - ahead_ : SteadyClock::now() + std::max(moment - now_, std::chrono::nanoseconds::zero());
  }
  // When the next timer comes due on the steady clock (real time only).
  SteadyClock::time_point next_timer_moment_locked() const {
    return timers_.empty() ? SteadyClock::time_point::max() : timers_.next_deadline() - ahead_;
  }
  SteadyClock::time_point next_timer_moment() const {
    std::lock_guard guard(lock_);
    return next_timer_moment_locked();
  }
  // On the real clock: hands the timers that have come due to the
  // background threads.
  void fire_due_timers() {
    std::vector<Runnable> due;
    {
      std::lock_guard guard(lock_);
      while (auto timer = timers_.pop_due(now_locked())) due.push_back(std::move(*timer));
    }
    for (Runnable& timer : due) dispatch(std::move(timer), std::nullopt);
  }

  void runtime_task_ended() {
    {
      std::lock_guard guard(lock_);
      --runtime_tasks_;
    }
    changed_.notify_all();
  }

  void serve_background() {
    std::unique_lock guard(lock_);
    for (;;) {
      background_ready_.wait(guard, [&] { return closed_ || !background_queue_.empty(); });
      if (closed_) return;
      Runnable next = std::move(background_queue_.front());
      background_queue_.pop_front();
      guard.unlock();
      std::move(next).run();
      guard.lock();
      --background_under_way_;
      changed_.notify_all();
    }
  }

  const bool real_time_;
  const std::thread::id main_thread_ = std::this_thread::get_id();
  const std::shared_ptr<TestClock> runtime_clock_;

  mutable std::mutex lock_;
  std::condition_variable changed_;
  // Guarded by lock_.
  std::deque<Runnable> main_;
  zuda::platform::TimerHeap timers_;
  Instant now_ = SteadyClock::now();  // the virtual clock
  std::chrono::nanoseconds ahead_{0};  // how far advance_clock moved the real one
  std::deque<Runnable> background_queue_;
  std::size_t background_under_way_ = 0;  // queued or running
  std::size_t runtime_tasks_ = 0;         // tokens alive
  int uncounted_ = 0;
  int held_ = 0;
  bool closed_ = false;

  std::condition_variable background_ready_;
  std::vector<std::thread> background_;  // last: the threads start once the rest is made
};

SettlingLoop::HeldRuntime::HeldRuntime(std::shared_ptr<Core> core) : core_(std::move(core)) { core_->hold(1); }

SettlingLoop::HeldRuntime::~HeldRuntime() {
  if (core_) core_->hold(-1);
}

SettlingLoop::SettlingLoop(std::shared_ptr<TestClock> runtime_clock, Time time)
    : core_(std::make_shared<Core>(std::move(runtime_clock), time)) {}

SettlingLoop::~SettlingLoop() { core_->shut_down(); }

std::shared_ptr<zuda::executor::PlatformDispatcher> SettlingLoop::dispatcher() const { return core_; }

TaskWatch SettlingLoop::task_watch() const {
  return [weak = std::weak_ptr<Core>(core_)]() -> std::shared_ptr<void> {
    const auto alive = weak.lock();
    return alive ? alive->runtime_task_spawned() : nullptr;
  };
}

void SettlingLoop::start_uncounted(const std::function<void()>& start) {
  core_->uncount(1);
  start();
  core_->uncount(-1);
}

Instant SettlingLoop::now() const { return core_->now(); }

bool SettlingLoop::run_until_idle() { return core_->settle({}, SteadyClock::now() + kHang) == Core::Settled::Idle; }

bool SettlingLoop::advance_clock(std::chrono::nanoseconds duration) {
  const auto give_up = SteadyClock::now() + kHang;
  if (core_->settle({}, give_up) != Core::Settled::Idle) return false;
  const Instant target = now() + duration;
  while (core_->step_clock_towards(target)) {
    if (core_->settle({}, give_up) != Core::Settled::Idle) return false;
  }
  return true;
}

bool SettlingLoop::pass_time() {
  if (const auto next = core_->next_timer()) {
    (void)core_->step_clock_towards(*next);
    return true;
  }
  return core_->await_main_job(SteadyClock::now() + kHang);
}

bool SettlingLoop::run_until(const std::function<bool()>& holds, std::chrono::nanoseconds bound) {
  const auto give_up = SteadyClock::now() + bound;
  if (core_->real_time()) return core_->settle(holds, give_up, /*return_when_idle=*/false) == Core::Settled::Stopped;
  for (;;) {
    switch (core_->settle(holds, give_up)) {
      case Core::Settled::Stopped: return true;
      case Core::Settled::Hung: return false;
      case Core::Settled::Idle: break;
    }
    // Work held under way is still under way: time passes a frame at a
    // time, so what animates goes on without a far timer firing at once.
    if (core_->holding_work()) {
      const Instant frame = now() + kHeldStep;
      const auto next = core_->next_timer();
      (void)core_->step_clock_towards(next && *next < frame ? *next : frame);
      continue;
    }
    if (const auto next = core_->next_timer()) {
      (void)core_->step_clock_towards(*next);
    } else if (!core_->await_main_job(give_up)) {
      return false;
    }
  }
}

}  // namespace xruntime::testing
