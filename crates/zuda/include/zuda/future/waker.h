#pragma once

// A waker is a reference-counted handle through which finished work tells a
// waiting job to run again. Whatever a coroutine awaits keeps a copy of the
// waker of the job that awaits it and wakes it, from any thread, when the
// awaited value may be ready. Waking never runs the job inline: a job re-queues
// itself on its own executor (see runnable.h).
//
// Anything that can be woken derives from Wake and is shared through a
// std::shared_ptr; a Waker is a copy of that pointer.

#include <memory>
#include <optional>
#include <utility>

namespace zuda::future {

class Wake {
 public:
  virtual ~Wake() = default;
  // Called from any thread, any number of times; must not block for long.
  virtual void wake() = 0;
};

class Waker {
 public:
  explicit Waker(std::shared_ptr<Wake> target) : target_(std::move(target)) {}

  // A waker that wakes nothing, for polling from code that never waits.
  static Waker noop();

  void wake() const { target_->wake(); }
  // True when both wake the same target: an awaitable can skip replacing its copy.
  bool will_wake(const Waker& other) const { return target_ == other.target_; }

 private:
  std::shared_ptr<Wake> target_;
};

// Keeps a copy of `waker` in `slot` unless the kept one already wakes the same
// target. Returns the waker it replaced, for the caller to release after its
// lock.
[[nodiscard]] inline std::optional<Waker> keep_waker(std::optional<Waker>& slot, const Waker& waker) {
  if (slot && slot->will_wake(waker)) return std::nullopt;
  return std::exchange(slot, waker);
}

}  // namespace zuda::future
