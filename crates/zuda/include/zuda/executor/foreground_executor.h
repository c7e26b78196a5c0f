#pragma once

// Runs jobs on the main thread, through the dispatcher's main queue, in the
// order they were spawned. A spawn never polls the future inline: its first
// poll comes when the main loop reaches it. Main-thread futures may hold
// main-thread-only state (entity handles, the application, windows), so each
// job is bound to the thread that spawned it: polling it or destroying its
// future on another thread stops the program, naming the spawn site.
//
// Copies share the dispatcher.

#include <memory>
#include <utility>

#include "xlog/location.h"
#include "zuda/future/future.h"
#include "zuda/future/task.h"
#include "zuda/executor/dispatcher.h"

namespace zuda::executor {

class ForegroundExecutor {
 public:
  explicit ForegroundExecutor(std::shared_ptr<executor::PlatformDispatcher> dispatcher)
      : dispatcher_(std::move(dispatcher)) {}

  // Call on the main thread. `caller` names the code that asked for the job;
  // spawning helpers pass their own caller's location through.
  template <typename T>
  future::Task<T> spawn(future::Future<T> future, xlog::Location caller = xlog::Location::current()) const {
    auto [runnable, task] = future::make_local_job(std::move(future), schedule(), caller);
    std::move(runnable).schedule();
    return std::move(task);
  }

  const std::shared_ptr<executor::PlatformDispatcher>& dispatcher() const { return dispatcher_; }

 private:
  future::ScheduleFn schedule() const;

  std::shared_ptr<executor::PlatformDispatcher> dispatcher_;
};

}  // namespace zuda::executor
