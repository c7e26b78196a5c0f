/*
 * Drives a chain of coroutines from a poll-style step. A step polls the awaiter the chain is
 * parked on, resumes the coroutine behind it once that is ready, and returns when the root is done
 * or something parks again. Awaiters find their driver through a thread-local pointer, which is
 * set just while a coroutine is being resumed.
 */
#include "zuda/future/future.h"

#include "zuda/util/handler_boundary.h"

#include <exception>

#include <fmt/core.h>

#include "xlog/fatal.h"

namespace zuda::future {

namespace {
// The driver whose step is running on this thread, if any.
thread_local detail::FrameDriver* current_driver = nullptr;
}  // namespace

bool ParkingAwaiter::await_suspend(std::coroutine_handle<> waiting) {
  return detail::FrameDriver::park(*this, waiting);
}

namespace detail {

bool FrameDriver::step(const Waker& waker) {
  std::coroutine_handle<> next = root_;  // the first step starts the root
  if (parked_) {
    if (!parked_.awaiter->poll(waker)) return false;
    next = std::exchange(parked_, ParkPoint{}).handle;
  }

  // The outer driver is put back afterwards, so a step may run inside another one on this thread.
  FrameDriver* const outer = std::exchange(current_driver, this);
  waker_ = &waker;
  next.resume();
  waker_ = nullptr;
  current_driver = outer;

  if (root_.done()) return true;
  if (!parked_) xlog::fatal("a coroutine suspended on an awaitable that cannot wake its task");
  return false;
}

bool FrameDriver::park(ParkingAwaiter& awaiter, std::coroutine_handle<> waiting) {
  FrameDriver* const driver = current_driver;
  if (driver == nullptr) xlog::fatal("a task awaited outside of a running task");
  // False tells the coroutine not to suspend, so a ready awaiter carries on at once.
  if (awaiter.poll(*driver->waker_)) return false;
  driver->parked_ = ParkPoint{&awaiter, waiting};
  return true;
}

std::coroutine_handle<> enter(PromiseBase& child_promise, std::coroutine_handle<> child,
                              std::coroutine_handle<> parent) {
  child_promise.continuation = parent;
  if (!child_promise.resume_point) return child;
  // Handed back unfinished by an earlier driver: carry on where it stopped.
  const ParkPoint point = std::exchange(child_promise.resume_point, ParkPoint{});
  // Still not ready: the no-op handle returns control to the step that resumed the parent.
  if (FrameDriver::park(*point.awaiter, point.handle)) return std::noop_coroutine();
  return point.handle;
}

void PromiseBase::unhandled_exception() const noexcept { util::exception_escaped("a task", xlog::Location::current()); }

}  // namespace detail

}  // namespace zuda::future
