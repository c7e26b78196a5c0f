#pragma once

// A task that several coroutines can await: each gets a copy of the one output.
// Copies of a SharedTask share the task; whichever waiter polls first polls the
// task for all of them, and its completion wakes every waiter.
//
//   SharedTask<Image> image(background.spawn(decode(bytes)));
//   auto a = co_await image;   // in one coroutine
//   auto b = co_await image;   // in another, or again later: a copy each time

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "zuda/future/future.h"
#include "zuda/future/task.h"
#include "zuda/future/waker.h"

namespace zuda::future {

template <typename T>
class SharedTask {
 public:
  using Output = typename Task<T>::Output;

  explicit SharedTask(Task<T> task) : state_(std::make_shared<State>(std::move(task))) {}

  // A copy of the output when it is ready, else none after keeping `waker`
  // under `waiter` (one entry per waiter; a new waker replaces the old).
  std::optional<Output> poll(const void* waiter, const Waker& waker) { return state_->poll(state_, waiter, waker); }
  // Drops the waker kept for `waiter` (it stopped waiting).
  void forget(const void* waiter) { state_->forget(waiter); }

  auto operator co_await() const noexcept { return Awaiter(state_); }

 private:
  class State final : public Wake {
   public:
    explicit State(Task<T> task) : task_(std::move(task)) {}

    std::optional<Output> poll(const std::shared_ptr<State>& self, const void* waiter, const Waker& waker) {
      std::vector<Waker> to_wake;  // woken after the lock is released
      std::optional<Output> result;
      {
        std::lock_guard guard(lock_);
        if (!value_) {
          remember(waiter, waker);
          value_ = task_.poll(Waker(self));
          if (value_) {
            std::erase_if(waiters_, [&](const auto& entry) { return entry.first == waiter; });
            to_wake = take_wakers();
          }
        }
        if (value_) result = *value_;
      }
      for (const auto& other : to_wake) other.wake();
      return result;
    }

    void forget(const void* waiter) {
      std::optional<Waker> released;  // destroyed after the lock
      std::lock_guard guard(lock_);
      for (auto it = waiters_.begin(); it != waiters_.end(); ++it) {
        if (it->first == waiter) {
          released = std::move(it->second);
          waiters_.erase(it);
          break;
        }
      }
    }

    // The task completed: every waiter polls again and finds the value.
    void wake() override {
      std::vector<Waker> to_wake;
      {
        std::lock_guard guard(lock_);
        to_wake = take_wakers();
      }
      for (const auto& waiter : to_wake) waiter.wake();
    }

   private:
    void remember(const void* waiter, const Waker& waker) {
      for (auto& [key, kept] : waiters_) {
        if (key == waiter) {
          if (!kept.will_wake(waker)) kept = waker;
          return;
        }
      }
      waiters_.emplace_back(waiter, waker);
    }

    std::vector<Waker> take_wakers() {
      std::vector<Waker> wakers;
      wakers.reserve(waiters_.size());
      for (auto& entry : waiters_) wakers.push_back(std::move(entry.second));
      waiters_.clear();
      return wakers;
    }

    std::mutex lock_;
    Task<T> task_;
    std::optional<Output> value_;
    std::vector<std::pair<const void*, Waker>> waiters_;
  };

  class Awaiter final : public ParkingAwaiter {
   public:
    explicit Awaiter(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Awaiter(const Awaiter&) = delete;
    Awaiter& operator=(const Awaiter&) = delete;
    ~Awaiter() {
      if (!output_) state_->forget(this);
    }

    bool poll(const Waker& waker) override {
      output_ = state_->poll(state_, this, waker);
      return output_.has_value();
    }
    T await_resume() {
      if constexpr (!std::is_void_v<T>) return std::move(*output_);
    }

   private:
    std::shared_ptr<State> state_;
    std::optional<Output> output_;
  };

  std::shared_ptr<State> state_;
};

}  // namespace zuda::future
