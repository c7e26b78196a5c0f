#pragma once

// A runnable is one scheduled run of a job: whoever holds it (a dispatcher
// queue) runs it once, which polls the job's future one step. A job has at most
// one runnable at a time. When it must run again (right after it is made, then
// after every wake-up) the job hands a new runnable to its schedule function,
// which puts it on the job's executor: the main queue, the background pool, a
// timer, a runtime worker.
//
// A runnable dropped without running closes its job and destroys the job's
// future on the dropping thread (dispatchers do this only when they shut down).

#include <functional>
#include <memory>

namespace zuda::future {

namespace detail {
class JobCore;
}

class Runnable {
 public:
  explicit Runnable(std::shared_ptr<detail::JobCore> job) : job_(std::move(job)) {}
  Runnable(Runnable&&) noexcept = default;
  Runnable& operator=(Runnable&& other) noexcept;
  Runnable(const Runnable&) = delete;
  Runnable& operator=(const Runnable&) = delete;
  ~Runnable();

  // Polls the job once. Never throws: a failure escaping a job ends the process.
  void run() && noexcept;
  // Hands this runnable to its job's schedule function.
  void schedule() &&;

 private:
  void abandon() noexcept;

  std::shared_ptr<detail::JobCore> job_;
};

// Puts a runnable on an executor. Called from any thread, possibly from several
// at once, so it must be thread-safe; it never runs the runnable inline.
using ScheduleFn = std::move_only_function<void(Runnable) const>;

}  // namespace zuda::future
