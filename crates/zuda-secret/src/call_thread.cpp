#include "call_thread.h"

namespace zuda_secret::detail {

CallThread::CallThread(std::string name) : thread_(std::make_shared<zuda::platform::ThreadPool>(1, std::move(name))) {}

CallThread::~CallThread() {
  for (zuda::future::Runnable& waiting : thread_->shut_down()) std::move(waiting).run();
}

zuda::future::ScheduleFn CallThread::schedule() const {
  // Weak: a job that outlives the thread must not keep it, nor join it from
  // the thread itself.
  return [thread = std::weak_ptr(thread_)](zuda::future::Runnable runnable) {
    if (auto alive = thread.lock()) alive->push(std::move(runnable));
  };
}

}  // namespace zuda_secret::detail
