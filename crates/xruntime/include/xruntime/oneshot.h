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
#include <optional>
#include <type_traits>
#include <utility>

#include "xruntime/detail/receiving.h"

namespace xruntime {

template <typename T>
  requires(!std::is_void_v<T>)
class Oneshot {
 public:
  // What the receiver finds: the value, or none when the sender was dropped
  // without sending.
  using Received = std::optional<T>;

 private:
  struct State {
    using Received = Oneshot::Received;
    detail::WaitingSlot slot;
    // Guarded by the slot's lock.
    std::optional<T> value;
    bool sender_done = false;  // sent, or dropped without sending
    bool receiving = true;

    // The value (taken once; none afterwards) or none for a dropped sender;
    // else nothing to receive yet.
    std::optional<Received> take_received() {
      if (value) return std::optional<Received>(std::in_place, *std::exchange(value, std::nullopt));
      if (sender_done) return std::optional<Received>(std::in_place);
      return std::nullopt;
    }
    std::optional<T> stop_receiving() {
      receiving = false;
      return std::exchange(value, std::nullopt);
    }
  };

 public:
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
      return state->slot.wake_if([&] {
        state->sender_done = true;
        if (!state->receiving) return false;
        state->value.emplace(std::move(value));
        return true;
      });
    }

   private:
    friend class Oneshot;
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void close() {
      if (!state_) return;
      state_->slot.wake_if([&] {
        state_->sender_done = true;
        return true;
      });
      state_.reset();
    }

    std::shared_ptr<State> state_;
  };

  class Receiver : public detail::ReceiverEnd<State> {
   public:
    auto operator co_await() & noexcept { return this->awaiter(); }
    auto operator co_await() && noexcept { return this->awaiter(); }

   private:
    friend class Oneshot;
    explicit Receiver(std::shared_ptr<State> state) : detail::ReceiverEnd<State>(std::move(state)) {}
  };

  static std::pair<Sender, Receiver> open() {
    auto state = std::make_shared<State>();
    return {Sender(state), Receiver(state)};
  }
};

}  // namespace xruntime
