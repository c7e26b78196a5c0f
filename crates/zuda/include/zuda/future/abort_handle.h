#pragma once

// A second handle to a job, through which it can be cancelled while its task
// half keeps waiting (a runtime's join handle, a waiter on another thread).
//
// abort() closes an unfinished job: its future is destroyed by one more run on
// the job's own executor - instead of its next run when it is queued, at the
// end of the run in progress when it is running (it stops at its suspension
// point), or by a run scheduled for the purpose when it is idle. The task half
// is then woken and finds the job cancelled (Task::poll_outcome). A job that
// completed, even in the run in progress, keeps its output: aborting a job
// that has completed, was cancelled already, or is gone does nothing.
//
// Copyable; abort() may be called from any thread, any number of times. The
// handle does not keep the job alive.

#include <memory>
#include <utility>

#include "zuda/future/job.h"

namespace zuda::future {

class AbortHandle {
 public:
  // Aborts nothing.
  AbortHandle() = default;
  explicit AbortHandle(std::weak_ptr<detail::JobCore> job) : job_(std::move(job)) {}

  void abort() const {
    if (const auto job = job_.lock()) job->abort();
  }

 private:
  std::weak_ptr<detail::JobCore> job_;
};

}  // namespace zuda::future
