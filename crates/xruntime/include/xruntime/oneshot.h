#pragma once

// Oneshot<T>: one value from one sender to one receiver that awaits it.
//
//   auto [sender, receiver] = xruntime::Oneshot<Answer>::open();
//   std::move(sender).send(answer);            // any thread
//   if (auto answer = co_await receiver) ...   // none: the sender was dropped
//
// A sender destroyed without sending closes the one-shot: the receiver gets
// none, as a cancellation. A receiver destroyed first makes send() return
// false. The receiver keeps its job's waker while it waits; sending, or the
// sender's departure, wakes it, and its job runs on its own executor.

#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "zuda/future/future.h"
#include "zuda/future/waker.h"

namespace xruntime {

template <typename T>
  requires(!std::is_void_v<T>)
class Oneshot {
  struct State {
    std::mutex lock;
    // Guarded by lock.
    std::optional<T> value;
    bool sender_done = false;  // sent, or dropped without sending
    bool receiving = true;
    std::optional<zuda::future::Waker> waker;
  };

 public:
  // What the receiver finds: the value, or none when the sender was dropped
  // without sending.
  using Received = std::optional<T>;

  class Sender {
   public:
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept {
      if (this != &other) {
        close();
        state_ = std::move(other.state_);
      }
      return *this;
    }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender() { close(); }

    // Hands `value` to the receiver; false (and `value` is destroyed) when
    // the receiver is gone.
    bool send(T value) && {
      if (!state_) return false;
      const auto state = std::exchange(state_, nullptr);
      std::optional<zuda::future::Waker> waker;
      {
        std::lock_guard guard(state->lock);
        state->sender_done = true;
        if (!state->receiving) return false;
        state->value.emplace(std::move(value));
        waker = std::exchange(state->waker, std::nullopt);
      }
      if (waker) waker->wake();
      return true;
    }

   private:
    friend class Oneshot;
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void close() {
      if (!state_) return;
      std::optional<zuda::future::Waker> waker;
      {
        std::lock_guard guard(state_->lock);
        state_->sender_done = true;
        waker = std::exchange(state_->waker, std::nullopt);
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

    // The value (taken once; none afterwards) or none for a dropped sender;
    // else none after keeping `waker` to wake when the sender is done.
    std::optional<Received> poll(const zuda::future::Waker& waker) {
      std::optional<zuda::future::Waker> replaced;  // released after the lock
      std::lock_guard guard(state_->lock);
      if (state_->value) return std::optional<Received>(std::in_place, *std::exchange(state_->value, std::nullopt));
      if (state_->sender_done) return std::optional<Received>(std::in_place);
      if (!state_->waker || !state_->waker->will_wake(waker)) replaced = std::exchange(state_->waker, waker);
      return std::nullopt;
    }

    auto operator co_await() & noexcept { return Awaiter(*this); }
    auto operator co_await() && noexcept { return Awaiter(*this); }

   private:
    friend class Oneshot;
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
      std::optional<T> dropped;  // destroyed after the lock
      std::optional<zuda::future::Waker> waker;
      {
        std::lock_guard guard(state_->lock);
        state_->receiving = false;
        dropped = std::exchange(state_->value, std::nullopt);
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
