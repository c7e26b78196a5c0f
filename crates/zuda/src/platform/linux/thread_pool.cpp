#include "platform/linux/thread_pool.h"

#include <utility>

namespace zuda::platform::linux_impl {

ThreadPool::ThreadPool(std::size_t threads) {
  threads_.reserve(threads);
  try {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { serve(); });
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

void ThreadPool::serve() {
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

}  // namespace zuda::platform::linux_impl
