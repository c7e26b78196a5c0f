#pragma once

// Channel<T>: an unbounded queue from any number of senders to one receiver
// that awaits the values in the order they were sent.
//
//   auto [sender, receiver] = xruntime::Channel<Chunk>::open();
//   sender.send(std::move(chunk));                        // any thread, never blocks
//   while (auto chunk = co_await receiver.recv()) { ... }  // none once closed
//   for (auto& chunk : receiver.take_queued()) { ... }     // what came meanwhile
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
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "xruntime/detail/receiving.h"

namespace xruntime {

template <typename T>
class Channel {
 public:
  // What a receive finds: the next value, or none once the channel is closed
  // and drained.
  using Received = std::optional<T>;

 private:
  struct State {
    using Received = Channel::Received;
    detail::WaitingSlot slot;
    // Guarded by the slot's lock.
    std::deque<T> queue;
    std::size_t senders = 1;
    bool receiving = true;

    // The next value, or none once the channel is closed and drained; else
    // nothing to receive yet.
    std::optional<Received> take_received() {
      if (!queue.empty()) {
        std::optional<Received> value(std::in_place, std::move(queue.front()));
        queue.pop_front();
        return value;
      }
      if (senders == 0) return std::optional<Received>(std::in_place);  // closed
      return std::nullopt;
    }
    std::vector<T> take_queued() {
      std::vector<T> taken(std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.end()));
      queue.clear();
      return taken;
    }
    std::deque<T> stop_receiving() {
      receiving = false;
      return std::exchange(queue, {});
    }
  };

 public:
  class Sender {
   public:
    Sender(const Sender& other) : state_(other.state_) {
      if (!state_) return;
      const auto guard = state_->slot.lock();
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
      return state_->slot.wake_if([&] {
        if (!state_->receiving) return false;
        state_->queue.push_back(std::move(value));
        return true;
      });
    }

    // True once the receiver is gone: send() fails from then on.
    bool is_closed() const {
      if (!state_) return true;
      const auto guard = state_->slot.lock();
      return !state_->receiving;
    }

   private:
    friend class Channel;
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void release() {
      if (!state_) return;
      state_->slot.wake_if([&] { return --state_->senders == 0; });
      state_.reset();
    }

    std::shared_ptr<State> state_;
  };

  class Receiver : public detail::ReceiverEnd<State> {
   public:
    // Awaits the next value; none once the channel is closed and drained.
    auto recv() noexcept { return this->awaiter(); }

    // The values queued now, in order, without waiting (none when nothing
    // is queued); a closed channel is still reported by the next recv().
    // For a receiver that handles what arrived together at once.
    std::vector<T> take_queued() {
      return this->with_state([](State& state) { return state.take_queued(); });
    }

   private:
    friend class Channel;
    explicit Receiver(std::shared_ptr<State> state) : detail::ReceiverEnd<State>(std::move(state)) {}
  };

  static std::pair<Sender, Receiver> open() {
    auto state = std::make_shared<State>();
    return {Sender(state), Receiver(state)};
  }
};

}  // namespace xruntime
