#include "zuda/platform/linux/thread_pool.h"

#include <pthread.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "xlog/fatal.h"

namespace zuda::platform {

namespace {
// The pool whose thread this is, if any.
thread_local const ThreadPool* current_pool = nullptr;
}  // namespace

ThreadPool::ThreadPool(std::size_t threads, std::string name, std::function<void()> on_start)
    : most_threads_(std::max<std::size_t>(threads, 1)), name_(std::move(name)), on_start_(std::move(on_start)) {
  name_.resize(std::min<std::size_t>(name_.size(), 15));
}

ThreadPool::~ThreadPool() { shut_down(); }

void ThreadPool::push(future::Runnable runnable) {
  std::vector<std::thread> ended;
  {
    std::lock_guard guard(lock_);
    if (stopping_) return;  // dropped on return, outside the lock
    queue_.push_back(std::move(runnable));
    if (queue_.size() > waiting_ && live_ < most_threads_) {
      // Started under the lock: shut_down() joins every thread it finds.
      ended = std::exchange(ended_, {});
      try {
        threads_.emplace_back([this] { serve(); });
        ++live_;
      } catch (const std::system_error& error) {
        // The threads there are serve the queue; with none, nothing would.
        if (live_ == 0) xlog::fatal(fmt::format("starting a thread of the pool \"{}\": {}", name_, error.what()));
      }
    }
  }
  work_.notify_one();
  // Threads that ended for want of work are gone already: this only reaps them.
  for (std::thread& thread : ended) thread.join();
}

std::deque<future::Runnable> ThreadPool::shut_down() {
  std::vector<std::thread> threads;
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    threads = std::exchange(threads_, {});
    for (std::thread& thread : ended_) threads.push_back(std::move(thread));
    ended_.clear();
  }
  work_.notify_all();
  for (auto& thread : threads) {
    if (thread.joinable()) thread.join();
  }
  std::lock_guard guard(lock_);
  return std::exchange(queue_, {});
}

bool ThreadPool::is_pool_thread() const { return current_pool == this; }

void ThreadPool::serve() {
  current_pool = this;
  if (!name_.empty()) ::pthread_setname_np(::pthread_self(), name_.c_str());
  if (on_start_) on_start_();
  for (;;) {
    std::unique_lock guard(lock_);
    ++waiting_;
    const bool woken = work_.wait_for(guard, kIdleEnd, [&] { return stopping_ || !queue_.empty(); });
    --waiting_;
    if (stopping_) return;
    if (!woken) {
      // Idle for kIdleEnd: the thread ends, and the next push that finds no
      // waiting thread starts another. Joined by that push or by shut_down().
      const auto self = std::ranges::find(threads_, std::this_thread::get_id(), &std::thread::get_id);
      ended_.push_back(std::move(*self));
      threads_.erase(self);
      --live_;
      return;
    }
    future::Runnable next = std::move(queue_.front());
    queue_.pop_front();
    guard.unlock();
    std::move(next).run();
  }
}

}  // namespace zuda::platform
