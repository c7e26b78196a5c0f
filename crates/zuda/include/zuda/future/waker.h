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

}  // namespace zuda::future
