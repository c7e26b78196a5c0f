#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "zuda/future/future.h"
#include "zuda/future/runnable.h"
#include "zuda/future/task.h"
#include "zuda/platform/linux/thread_pool.h"

namespace zuda_secret::detail {

// One thread for calls that block: it runs them one at a time, in the order
// they were made, each as a job whose task the caller awaits. The job ends
// with its call, which wakes the awaiting task on its own executor, so the
// caller's thread never blocks.
//
// Destroying it lets the running call end, then runs the calls still
// waiting on the destroying thread, in order: a call once made is never lost.
class CallThread {
 public:
  explicit CallThread(std::string name);
  ~CallThread();
  CallThread(const CallThread&) = delete;
  CallThread& operator=(const CallThread&) = delete;

  template <typename T>
  zuda::future::Task<T> call(std::move_only_function<T()> blocking) {
    auto [runnable, task] = zuda::future::make_job(run(std::move(blocking)), schedule());
    std::move(runnable).schedule();
    return std::move(task);
  }

 private:
  template <typename T>
  static zuda::future::Future<T> run(std::move_only_function<T()> blocking) {
    co_return blocking();
  }

  zuda::future::ScheduleFn schedule() const;

  std::shared_ptr<zuda::platform::ThreadPool> thread_;
};

}  // namespace zuda_secret::detail
