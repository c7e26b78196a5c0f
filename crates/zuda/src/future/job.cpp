/*
 * Runs a job's body in turns, with a Runnable standing for one queued run and JobCore holding the
 * state that wakers, the handle and the run share. The flags change under the lock, while
 * scheduling, waking and dropping happen after it is released, since they can need the same lock.
 * A job closed before it completes drops its body in place of, or after, a run, and an output with
 * no handle left to read it is dropped.
 */
#include "zuda/future/job.h"

#include <atomic>

#include <fmt/core.h>

#include "xlog/fatal.h"

namespace zuda::future {

std::uint64_t current_thread_id() {
  static std::atomic<std::uint64_t> next_id{1};
  // Relaxed order is enough, since the counter just has to give out distinct numbers; the first
  // thread to ask gets 1.
  thread_local const std::uint64_t id = next_id.fetch_add(1, std::memory_order_relaxed);
  return id;
}

Runnable& Runnable::operator=(Runnable&& other) noexcept {
  if (this != &other) {
    // The job held so far loses its queued run, so it is abandoned; the check above keeps
    // self-assignment from doing that.
    abandon();
    job_ = std::move(other.job_);
  }
  return *this;
}

Runnable::~Runnable() { abandon(); }

void Runnable::abandon() noexcept {
  if (job_) std::exchange(job_, {})->abandon();
}

void Runnable::run() && noexcept {
  // Emptying job_ first keeps the destructor from abandoning a job that did run.
  const auto job = std::exchange(job_, {});
  job->run(job);
}

void Runnable::schedule() && {
  detail::JobCore& job = *job_;
  job.schedule(std::move(*this));
}

namespace detail {

void polled_after_completion() { xlog::fatal("task polled after completion"); }

void JobCore::check_owner(std::string_view action) const {
  if (!owner_ || owner_->thread == current_thread_id()) return;
  const auto& at = owner_->spawned_at;
  xlog::fatal(fmt::format("local task {} by a thread that didn't spawn it. Task spawned at {}:{}:{}", action,
                          at.file, at.line, at.column));
}

void JobCore::wake() {
  {
    std::lock_guard guard(lock_);
    if (completed_ || closed_) return;
    if (running_) {
      // run() sees this flag after the poll and queues one more run, however many wakes came in
      // meanwhile.
      woken_while_running_ = true;
      return;
    }
    if (scheduled_) return;
    // Set under the lock, so that several wakes before the next run queue a single Runnable.
    scheduled_ = true;
  }
  schedule(Runnable(shared_from_this()));
}

void JobCore::run(const std::shared_ptr<JobCore>& self) noexcept {
  bool cancelled = false;
  {
    std::lock_guard guard(lock_);
    scheduled_ = false;
    cancelled = closed_;
    running_ = !cancelled;
  }
  if (cancelled) {
    drop_body_checked();
    return;
  }

  check_owner("polled");
  if (poll_body(Waker(self))) {
    std::optional<Waker> awaiter;
    bool unobserved = false;
    {
      std::lock_guard guard(lock_);
      running_ = false;
      completed_ = true;
      awaiter = std::exchange(awaiter_, std::nullopt);
      unobserved = !has_handle_;
      // With a handle left this resets closed_, so a body that finishes in spite of an abort()
      // during its run still keeps its output.
      closed_ = unobserved;
    }
    if (unobserved) drop_output();
    if (awaiter) awaiter->wake();
    return;
  }

  bool cancelled_while_running = false;
  bool run_again = false;
  {
    std::lock_guard guard(lock_);
    running_ = false;
    cancelled_while_running = closed_;
    run_again = !closed_ && std::exchange(woken_while_running_, false);
    scheduled_ = run_again;
  }
  if (cancelled_while_running) {
    drop_body_checked();
  } else if (run_again) {
    schedule(Runnable(self));
  }
}

void JobCore::abandon() noexcept {
  bool drop = false;
  {
    std::lock_guard guard(lock_);
    scheduled_ = false;
    if (!completed_) {
      closed_ = true;
      drop = !body_dropped_;
    }
  }
  if (drop) drop_body_checked();
}

void JobCore::cancel() {
  std::optional<Waker> awaiter;  // released after the lock
  bool drop_unread_output = false;
  bool schedule_drop = false;
  {
    std::lock_guard guard(lock_);
    has_handle_ = false;
    awaiter = std::exchange(awaiter_, std::nullopt);
    if (completed_) {
      drop_unread_output = !closed_;
    } else if (!closed_) {
      schedule_drop = close_unfinished();
    }
    closed_ = true;
  }
  if (drop_unread_output) drop_output();
  if (schedule_drop) schedule(Runnable(shared_from_this()));
}

void JobCore::detach() {
  std::optional<Waker> awaiter;
  bool drop_unread_output = false;
  {
    std::lock_guard guard(lock_);
    // An unfinished job runs on; run() finds no handle at completion and drops the output itself.
    has_handle_ = false;
    awaiter = std::exchange(awaiter_, std::nullopt);
    if (completed_ && !closed_) {
      drop_unread_output = true;
      closed_ = true;
    }
  }
  if (drop_unread_output) drop_output();
}

void JobCore::abort() {
  bool schedule_drop = false;
  {
    std::lock_guard guard(lock_);
    if (completed_ || closed_) return;
    // As cancel(), but the task half stays and is woken once the future is gone.
    schedule_drop = close_unfinished();
  }
  if (schedule_drop) schedule(Runnable(shared_from_this()));
}

bool JobCore::close_unfinished() {
  closed_ = true;
  // A queued or running job drops its future at the end of, or instead of, its
  // next run; an idle one is scheduled once more to do so.
  if (running_ || scheduled_) return false;
  scheduled_ = true;
  return true;
}

void JobCore::drop_body_checked() noexcept {
  check_owner("dropped");
  // The body goes before the awaiter is woken, so whoever waits finds it already destroyed.
  drop_body();
  std::optional<Waker> awaiter;  // woken after the lock
  {
    std::lock_guard guard(lock_);
    body_dropped_ = true;
    // A task half still waiting learns that the job will never complete.
    awaiter = std::exchange(awaiter_, std::nullopt);
  }
  if (awaiter) awaiter->wake();
}

}  // namespace detail

}  // namespace zuda::future
