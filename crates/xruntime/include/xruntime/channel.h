#pragma once

// Channel<T>: an unbounded queue from any number of senders to one receiver
// that awaits the values in the order they were sent.
//
//   auto [sender, receiver] = xruntime::Channel<Chunk>::open();
//   sender.send(std::move(chunk));                        // any thread, never blocks
//   while (auto chunk = co_await receiver.recv()) { ... }  // none once closed
//
// Copying a sender adds one. When the last sender is destroyed the channel
// closes: the receiver still takes what is queued, then gets none. When the
// receiver is destroyed the queued values are destroyed and send() returns
// false from then on.
//
// The receiver keeps its job's waker while it waits; a send or the last
// sender's departure wakes it, and its job runs on its own executor. Values
// are destroyed, and wakers woken, outside the channel's lock.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "zuda/future/future.h"
#include "zuda/future/waker.h"

namespace xruntime {

template <typename T>
class Channel {
  struct State {
    std::mutex lock;
    // Guarded by lock.
    std::deque<T> queue;
    std::size_t senders = 1;
    bool receiving = true;
    std::optional<zuda::future::Waker> waker;
  };

 public:
  // What a receive finds: the next value, or none once the channel is closed
  // and drained.
  using Received = std::optional<T>;

  class Sender {
   public:
    Sender(const Sender& other) : state_(other.state_) {
      if (!state_) return;
      std::lock_guard guard(state_->lock);
      ++state_->senders;
    }
    Sender(Sender&& other) noexcept = default;
    Sender& operator=(Sender other) noexcept {
      std::swap(state_, other.state_);
      return *this;
    }
    ~Sender() { release(); }

    // Queues `value` for the receiver; false (and `value` is destroyed) when
    // the receiver is gone.
    bool send(T value) const {
      if (!state_) return false;
      std::optional<zuda::future::Waker> waker;
      {
        std::lock_guard guard(state_->lock);
        if (!state_->receiving) return false;
        state_->queue.push_back(std::move(value));
        waker = std::exchange(state_->waker, std::nullopt);
      }
      if (waker) waker->wake();
      return true;
    }

   private:
    friend class Channel;
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void release() {
      if (!state_) return;
      std::optional<zuda::future::Waker> waker;
      {
        std::lock_guard guard(state_->lock);
        if (--state_->senders == 0) waker = std::exchange(state_->waker, std::nullopt);
      }
      if (waker) waker->wake();
      state_.reset();
    }

    std::shared_ptr<State> state_;
  };

  class Receiver {
   public:
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
      if (this != &other) {
        close();
        state_ = std::move(other.state_);
      }
      return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { close(); }

    // What is there to receive, else none after keeping `waker` to wake when
    // a value arrives or the channel closes. For awaitables that combine
    // several waits; coroutines co_await recv().
    std::optional<Received> poll(const zuda::future::Waker& waker) {
      std::optional<zuda::future::Waker> replaced;  // released after the lock
      std::lock_guard guard(state_->lock);
      if (!state_->queue.empty()) {
        std::optional<Received> value(std::in_place, std::move(state_->queue.front()));
        state_->queue.pop_front();
        return value;
      }
      if (state_->senders == 0) return std::optional<Received>(std::in_place);  // closed
      if (!state_->waker || !state_->waker->will_wake(waker)) replaced = std::exchange(state_->waker, waker);
      return std::nullopt;
    }

    // Awaits the next value; none once the channel is closed and drained.
    auto recv() noexcept { return Awaiter(*this); }

   private:
    friend class Channel;
    explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}

    class Awaiter final : public zuda::future::ParkingAwaiter {
     public:
      explicit Awaiter(Receiver& receiver) : receiver_(receiver) {}
      bool poll(const zuda::future::Waker& waker) override {
        received_ = receiver_.poll(waker);
        return received_.has_value();
      }
      Received await_resume() { return std::move(*received_); }

     private:
      Receiver& receiver_;
      std::optional<Received> received_;
    };

    void close() {
      if (!state_) return;
      std::deque<T> dropped;  // destroyed after the lock
      std::optional<zuda::future::Waker> waker;
      {
        std::lock_guard guard(state_->lock);
        state_->receiving = false;
        dropped.swap(state_->queue);
        waker = std::exchange(state_->waker, std::nullopt);
      }
      state_.reset();
    }

    std::shared_ptr<State> state_;
  };

  static std::pair<Sender, Receiver> open() {
    auto state = std::make_shared<State>();
    return {Sender(state), Receiver(state)};
  }
};

}  // namespace xruntime
