#pragma once

// The job record behind every spawn: one heap block shared by the job's
// runnable (while it is queued or running), its task half (Task<T>) and every
// waker of it.
//
// Life of a job:
//   scheduled - a runnable exists and waits in an executor's queue;
//   running   - the runnable is polling the future (one run at a time);
//   idle      - the last poll was pending and nobody woke it yet;
//   completed - the future finished; its output waits for the task half;
//   closed    - cancelled or aborted, or its output taken or dropped.
// A wake-up of an idle job schedules it; of a scheduled one does nothing; during
// a run it makes the job schedule itself again when the run ends.
//
// Dropping the task half cancels the job: its future is destroyed by one more
// run on its own executor (so RAII cleanup inside the coroutine runs there),
// never on the dropping thread. Detaching lets it run to its end and drops the
// output. Aborting (abort_handle.h) destroys the future the same way but keeps
// the task half, which is woken and finds the job cancelled; a job that has
// completed ignores it. The record is freed when no runnable, task half or
// waker refers to it.
//
// A local job (a main-thread future) remembers the thread that spawned it; it
// stops the program when it is polled or its future is destroyed elsewhere.

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "xlog/location.h"
#include "zuda/future/future.h"
#include "zuda/future/runnable.h"
#include "zuda/future/waker.h"

namespace zuda::future {

// A 64-bit identity of the calling thread, unique for the life of the process.
std::uint64_t current_thread_id();

// The thread a local job belongs to and where it was spawned.
struct LocalOwner {
  std::uint64_t thread = current_thread_id();
  xlog::Location spawned_at;
};

// What a task half finds when the job's future was destroyed before it
// finished: aborted, or dropped by an executor that shut down.
struct Cancelled {
  friend bool operator==(Cancelled, Cancelled) = default;
};

// The output of a job of output T, or Cancelled.
template <typename T>
using Outcome = std::expected<Output<T>, Cancelled>;

namespace detail {

class JobCore : public Wake, public std::enable_shared_from_this<JobCore> {
 public:
  JobCore(ScheduleFn schedule, std::optional<LocalOwner> owner)
      : schedule_(std::move(schedule)), owner_(owner) {}
  JobCore(const JobCore&) = delete;
  JobCore& operator=(const JobCore&) = delete;

  void wake() override;

  // Runnable side.
  void run(const std::shared_ptr<JobCore>& self) noexcept;
  void abandon() noexcept;
  void schedule(Runnable runnable) const { schedule_(std::move(runnable)); }

  // Task side.
  void cancel();
  void detach();
  // Any thread, through an AbortHandle: closes an unfinished job while its task
  // half stays. Does nothing once the job has completed or been closed.
  void abort();

 protected:
  // One step of the future; true when it finished and its output is stored.
  virtual bool poll_body(const Waker& waker) = 0;
  // Destroys the unfinished future.
  virtual void drop_body() noexcept = 0;
  // Destroys an output nobody will take.
  virtual void drop_output() noexcept = 0;

  // Stops the program when a local job is touched off its thread; `action` is
  // "polled" or "dropped".
  void check_owner(std::string_view action) const;

  mutable std::mutex lock_;
  // Guarded by lock_.
  bool scheduled_ = true;  // a job is made with its first runnable
  bool running_ = false;
  bool woken_while_running_ = false;
  bool completed_ = false;
  bool closed_ = false;
  bool has_handle_ = true;
  bool body_dropped_ = false;  // the future was destroyed unfinished
  std::optional<Waker> awaiter_;

 private:
  // Under lock_: closes an unfinished job; true when it is idle, and the caller
  // must schedule one more run (after the lock) to drop its future.
  bool close_unfinished();
  void drop_body_checked() noexcept;

  ScheduleFn schedule_;
  std::optional<LocalOwner> owner_;
};

// Stops the program: a task was polled again after it yielded its output.
[[noreturn]] void polled_after_completion();

// A job with output T; the task half polls it.
template <typename T>
class OutputJob : public JobCore {
 public:
  using JobCore::JobCore;

  // The output when the job has completed (once; a second poll stops the
  // program), Cancelled when its future was destroyed unfinished, else none
  // after keeping `waker` to wake when either happens.
  std::optional<Outcome<T>> poll_outcome(const Waker& waker) {
    std::optional<Waker> replaced;  // released after the lock
    std::unique_lock guard(lock_);
    if (completed_) {
      if (!output_) polled_after_completion();
      closed_ = true;
      return std::move(*std::exchange(output_, std::nullopt));
    }
    if (body_dropped_) return std::unexpected(Cancelled{});
    replaced = keep_waker(awaiter_, waker);
    return std::nullopt;
  }

  // As poll_outcome, for handles that cannot report cancellation: a job whose
  // future was destroyed unfinished stays pending for ever.
  std::optional<Output<T>> poll_output(const Waker& waker) {
    auto outcome = poll_outcome(waker);
    if (!outcome || !*outcome) return std::nullopt;
    return std::move(**outcome);
  }

 protected:
  void set_output(Output<T> output) { output_.emplace(std::move(output)); }
  void drop_output() noexcept override { output_.reset(); }

 private:
  std::optional<Output<T>> output_;
};

// The job of a Future<T> coroutine.
template <typename T>
class CoroutineJob final : public OutputJob<T> {
 public:
  CoroutineJob(Future<T> future, ScheduleFn schedule, std::optional<LocalOwner> owner)
      : OutputJob<T>(std::move(schedule), owner),
        future_(std::move(future)),
        driver_(future_.handle()) {}

  ~CoroutineJob() override {
    if (future_) {
      this->check_owner("dropped");
      future_.reset();
    }
  }

 private:
  bool poll_body(const Waker& waker) override {
    if (!driver_.step(waker)) return false;
    this->set_output(future_.handle().promise().take_output());
    future_.reset();
    return true;
  }
  void drop_body() noexcept override { future_.reset(); }

  Future<T> future_;
  FrameDriver driver_;
};

}  // namespace detail

}  // namespace zuda::future
