#pragma once

// What channels and one-shots share: the slot where their one receiver waits,
// and the receiving end itself.
//
// WaitingSlot holds the lock that guards a channel's (or one-shot's) state and
// the waker of the receiver's job while it waits. Its steps run the caller's
// change under that lock; a waker is released, and woken, only after the lock.
//
// ReceiverEnd<State> is the move-only receiving end over a shared State that
// has a `WaitingSlot slot`, a `Received` type and two steps run under the
// slot's lock:
//
//   std::optional<Received> take_received();  // what there is to receive, if anything
//   auto stop_receiving();                    // marks the end gone; returns what it
//                                             // drops, destroyed after the lock

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "zuda/future/poll_awaiter.h"
#include "zuda/future/waker.h"

namespace xruntime::detail {

class WaitingSlot {
 public:
  // Holds the lock, for a change that wakes nobody.
  [[nodiscard]] std::lock_guard<std::mutex> lock() { return std::lock_guard(lock_); }

  // Runs `take` under the lock; when it finds nothing, keeps `waker` for the
  // next wake-up, unless the kept one already wakes the same job.
  template <typename Take>
  auto poll(const zuda::future::Waker& waker, Take take) {
    std::optional<zuda::future::Waker> replaced;  // released after the lock
    std::lock_guard guard(lock_);
    auto taken = take();
    if (!taken) replaced = zuda::future::keep_waker(waker_, waker);
    return taken;
  }

  // Runs `change` under the lock; when it returns true, takes the kept waker
  // and wakes it after unlocking. Returns what `change` returned.
  template <typename Change>
  bool wake_if(Change change) {
    std::optional<zuda::future::Waker> waker;
    {
      std::lock_guard guard(lock_);
      if (!change()) return false;
      waker = std::exchange(waker_, std::nullopt);
    }
    if (waker) waker->wake();
    return true;
  }

  // Runs `change` under the lock for the receiver that leaves, and releases
  // its kept waker without waking it. Returns what `change` returned.
  template <typename Change>
  auto leave(Change change) {
    std::optional<zuda::future::Waker> dropped;  // released after the lock
    std::lock_guard guard(lock_);
    dropped = std::exchange(waker_, std::nullopt);
    return change();
  }

 private:
  std::mutex lock_;
  std::optional<zuda::future::Waker> waker_;  // guarded by lock_
};

template <typename State>
class ReceiverEnd {
 public:
  using Received = typename State::Received;

  ReceiverEnd(ReceiverEnd&&) noexcept = default;
  ReceiverEnd& operator=(ReceiverEnd&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ReceiverEnd(const ReceiverEnd&) = delete;
  ReceiverEnd& operator=(const ReceiverEnd&) = delete;
  ~ReceiverEnd() { close(); }

  // What there is to receive, else none after keeping `waker` to wake when
  // there is. For awaitables that combine several waits; coroutines co_await.
  std::optional<Received> poll(const zuda::future::Waker& waker) {
    return state_->slot.poll(waker, [&] { return state_->take_received(); });
  }

 protected:
  explicit ReceiverEnd(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // Runs `step` on the state under the slot's lock, waking nobody.
  template <typename Step>
  auto with_state(Step step) {
    const auto guard = state_->slot.lock();
    return step(*state_);
  }

  // What co_await takes: the next poll that finds something.
  auto awaiter() noexcept {
    return zuda::future::PollAwaiter([this](const zuda::future::Waker& waker) { return poll(waker); });
  }

 private:
  void close() {
    if (!state_) return;
    // What stop_receiving() returns is destroyed here, after the lock.
    state_->slot.leave([&] { return state_->stop_receiving(); });
    state_.reset();
  }

  std::shared_ptr<State> state_;
};

}  // namespace xruntime::detail
