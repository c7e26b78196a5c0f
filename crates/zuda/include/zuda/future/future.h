#pragma once

// Future<T> is the coroutine type of the task library: a lazy computation that
// starts when it is spawned as a job (executor.spawn(f())) or awaited by another
// coroutine (co_await f()). Awaiting a Future runs it inline, inside the job of
// the coroutine that awaits it; only a spawn makes a new job.
//
//   Future<int> answer(BackgroundExecutor background) {
//     co_await background.timer(1s);
//     co_return 42;
//   }
//
// Rules that keep coroutines correct:
// - Parameters are taken by value: a coroutine outlives its caller's frame.
// - No reference, lease or borrow guard is held across a co_await.
// - A coroutine suspends only on awaitables of this library (or built on
//   ParkingAwaiter). Those keep the job's waker and wake it when ready; the job
//   then runs again on its own executor. Nothing resumes a coroutine inline on
//   the thread that completed the awaited work.
// - An exception that leaves a coroutine stops the program: errors are values.
// - Bind an awaited value before testing it (while (auto v = co_await ...)):
//   g++ 12 miscompiles a co_await whose class-type result is converted to
//   bool straight in a condition (the coroutine suspends without its awaiter).
// - Never build a lambda or a brace-initialised aggregate as an argument
//   inside a co_await expression (co_await f([s = std::move(s)] { ... })),
//   nor leave one to a default argument (= {}): g++ 12 destroys such a
//   temporary twice. Bind the argument or the future first:
//     auto future = f([s = std::move(s)] { ... });
//     co_await std::move(future);

#include <coroutine>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "zuda/future/waker.h"

namespace zuda::future {

// What a job of output T stores: T itself, or an empty value for void.
template <typename T>
using Output = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// The base of every awaitable that completes from elsewhere: another job, a
// timer, a channel, a worker thread. Implement poll() and await_resume():
//
//   poll(waker): true when the value is ready (await_resume then takes it);
//   otherwise keep a copy of `waker` (replacing an earlier one) and return
//   false. Whoever finishes the work calls waker.wake(), from any thread; the
//   job then polls again, so a wake-up may be early or repeated.
//
// The awaiter lives in the awaiting coroutine's frame while it is suspended.
class ParkingAwaiter {
 public:
  virtual bool poll(const Waker& waker) = 0;

  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> waiting);

 protected:
  ~ParkingAwaiter() = default;
};

namespace detail {

// Where a chain of coroutines is suspended: the awaiter to poll and the
// coroutine to resume once it is ready.
struct ParkPoint {
  ParkingAwaiter* awaiter = nullptr;
  std::coroutine_handle<> handle;

  explicit operator bool() const { return awaiter != nullptr; }
};

struct PromiseBase {
  std::coroutine_handle<> continuation;
  // Set on the root of a chain handed back unfinished (block_with_timeout).
  ParkPoint resume_point;

  std::suspend_always initial_suspend() const noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <typename Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> done) const noexcept {
      const auto next = done.promise().continuation;
      return next ? next : std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };
  FinalAwaiter final_suspend() const noexcept { return {}; }

  [[noreturn]] void unhandled_exception() const noexcept;
};

// Runs a chain of Future coroutines from its root, one step at a time, on the
// calling thread: a job's run, or a thread blocked on a future. While a step
// runs, the driver is the calling thread's current one, which awaitables park
// in.
class FrameDriver {
 public:
  // Drives the chain from its root `root`, carrying on where an earlier driver
  // handed it back, if one did.
  template <typename Promise>
  explicit FrameDriver(std::coroutine_handle<Promise> root)
      : root_(root),
        root_promise_(&root.promise()),
        parked_(std::exchange(root.promise().resume_point, {})) {}
  FrameDriver(const FrameDriver&) = delete;
  FrameDriver& operator=(const FrameDriver&) = delete;

  // Polls the parked awaiter (or starts the root) and resumes the chain when it
  // is ready. True when the root has finished.
  bool step(const Waker& waker);
  // Leaves where the chain stopped with its root, for a future handed back
  // unfinished: the next driver, or a coroutine that awaits it, carries on there.
  void hand_back() { root_promise_->resume_point = std::exchange(parked_, ParkPoint{}); }

  // Parks `waiting` on `awaiter` in the current driver, unless the awaiter is
  // ready at once (then false: resume now). Stops the program outside a driver.
  static bool park(ParkingAwaiter& awaiter, std::coroutine_handle<> waiting);

 private:
  std::coroutine_handle<> root_;
  PromiseBase* root_promise_;
  ParkPoint parked_;
  const Waker* waker_ = nullptr;
};

// The coroutine to transfer to when `parent` awaits the future `child`.
std::coroutine_handle<> enter(PromiseBase& child_promise, std::coroutine_handle<> child,
                              std::coroutine_handle<> parent);

template <typename T>
struct FuturePromise;

}  // namespace detail

template <typename T>
class [[nodiscard]] Future {
 public:
  using promise_type = detail::FuturePromise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  Future(Future&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Future& operator=(Future&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Future(const Future&) = delete;
  Future& operator=(const Future&) = delete;
  // Destroys the coroutine frame (and every future it awaits) if it is unfinished.
  ~Future() { reset(); }

  auto operator co_await() && noexcept {
    struct Awaiter {
      Handle child;
      bool await_ready() const noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) {
        return detail::enter(child.promise(), child, parent);
      }
      T await_resume() { return child.promise().take(); }
    };
    return Awaiter{handle_};
  }

  // For the drivers of this library: the frame, its promise, its teardown.
  Handle handle() const { return handle_; }
  void reset() {
    if (handle_) std::exchange(handle_, {}).destroy();
  }
  explicit operator bool() const { return static_cast<bool>(handle_); }

 private:
  friend promise_type;
  explicit Future(Handle handle) : handle_(handle) {}

  Handle handle_;
};

namespace detail {

template <typename T>
struct FuturePromise : PromiseBase {
  std::optional<T> value;

  Future<T> get_return_object() { return Future<T>(Future<T>::Handle::from_promise(*this)); }
  void return_value(T result) { value.emplace(std::move(result)); }
  T take() { return std::move(*value); }
  Output<T> take_output() { return take(); }
};

template <>
struct FuturePromise<void> : PromiseBase {
  Future<void> get_return_object() { return Future<void>(Future<void>::Handle::from_promise(*this)); }
  void return_void() const noexcept {}
  void take() const noexcept {}
  Output<void> take_output() const noexcept { return {}; }
};

}  // namespace detail

}  // namespace zuda::future
