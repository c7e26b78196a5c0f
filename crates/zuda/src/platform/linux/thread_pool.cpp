#include "zuda/platform/linux/thread_pool.h"

#include <pthread.h>

#include <algorithm>
#include <utility>

namespace zuda::platform {

ThreadPool::ThreadPool(std::size_t threads, std::string name, std::function<void()> on_start)
    : name_(std::move(name)), on_start_(std::move(on_start)) {
  name_.resize(std::min<std::size_t>(name_.size(), 15));
  threads_.reserve(threads);
  try {
    for (std::size_t i = 0; i < threads; ++i) {
      threads_.emplace_back([this] { serve(); });
      thread_ids_.push_back(threads_.back().get_id());
    }
  } catch (...) {
    shut_down();
    throw;
  }
}

ThreadPool::~ThreadPool() { shut_down(); }

void ThreadPool::push(future::Runnable runnable) {
  {
    std::lock_guard guard(lock_);
    if (stopping_) return;  // dropped on return, outside the lock
    queue_.push_back(std::move(runnable));
  }
  work_.notify_one();
}

std::deque<future::Runnable> ThreadPool::shut_down() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  work_.notify_all();
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  std::lock_guard guard(lock_);
  return std::exchange(queue_, {});
}

bool ThreadPool::is_pool_thread() const {
  const auto self = std::this_thread::get_id();
  return std::find(thread_ids_.begin(), thread_ids_.end(), self) != thread_ids_.end();
}

void ThreadPool::serve() {
  if (!name_.empty()) ::pthread_setname_np(::pthread_self(), name_.c_str());
  if (on_start_) on_start_();
  for (;;) {
    std::unique_lock guard(lock_);
    work_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    future::Runnable next = std::move(queue_.front());
    queue_.pop_front();
    guard.unlock();
    std::move(next).run();
  }
}

}  // namespace zuda::platform
