#pragma once

// A one-shot channel: one value from a sender to the receiver that awaits it.
//
//   auto [sender, receiver] = future::oneshot<std::size_t>();
//   std::move(sender).send(1);                        // on any thread
//   auto answer = co_await std::move(receiver);       // in a job: 1, or Cancelled
//
// Life of a channel:
//   open      - nothing sent yet; the receiver may be waiting;
//   sent      - the value waits for the receiver;
//   cancelled - the sender was destroyed without sending;
//   closed    - the receiver took the outcome, or was destroyed.
// Sending consumes the sender, so a value is sent at most once. A sender
// destroyed unsent cancels the channel: the waiting receiver wakes and reads
// Cancelled. Sending into a closed channel does nothing and answers false.
// Awaiting consumes the receiver; destroying it unawaited (or while it waits)
// closes the channel and drops a value already sent.
//
// Both halves may live on any thread. The waker the receiver keeps and every
// value the channel drops are released after its lock.

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "zuda/future/future.h"
#include "zuda/future/job.h"
#include "zuda/future/waker.h"

namespace zuda::future {

namespace detail {

// What the two halves share, apart from the value.
class OneshotCore {
 public:
  OneshotCore() = default;
  OneshotCore(const OneshotCore&) = delete;
  OneshotCore& operator=(const OneshotCore&) = delete;

  // The sender is gone without sending: the receiver reads Cancelled.
  void cancel();

 protected:
  ~OneshotCore() = default;

  std::mutex lock_;
  // Guarded by lock_.
  bool sent_ = false;
  bool cancelled_ = false;
  bool closed_ = false;
  std::optional<Waker> receiver_;
};

template <typename T>
class OneshotSlot final : public OneshotCore {
 public:
  bool send(T value) {
    std::optional<T> refused;         // dropped after the lock
    std::optional<Waker> to_wake;     // woken after the lock
    {
      std::lock_guard guard(lock_);
      if (closed_) {
        refused.emplace(std::move(value));
      } else {
        value_.emplace(std::move(value));
        sent_ = true;
        to_wake = std::exchange(receiver_, std::nullopt);
      }
    }
    if (to_wake) to_wake->wake();
    return !refused;
  }

  // The outcome once there is one (the channel closes), else none after
  // keeping `waker`.
  std::optional<std::expected<T, Cancelled>> poll(const Waker& waker) {
    std::optional<Waker> replaced;  // released after the lock
    std::lock_guard guard(lock_);
    if (sent_) {
      closed_ = true;
      std::expected<T, Cancelled> outcome(std::move(*value_));
      value_.reset();
      return outcome;
    }
    if (cancelled_) {
      closed_ = true;
      return std::unexpected(Cancelled{});
    }
    replaced = keep_waker(receiver_, waker);
    return std::nullopt;
  }

  // The receiver is gone.
  void close() {
    std::optional<T> dropped;      // after the lock
    std::optional<Waker> released;  // after the lock
    std::lock_guard guard(lock_);
    closed_ = true;
    if (value_) dropped.emplace(std::move(*value_));
    value_.reset();
    released = std::exchange(receiver_, std::nullopt);
  }

 private:
  std::optional<T> value_;  // guarded by lock_
};

}  // namespace detail

template <typename T>
class OneshotSender {
 public:
  explicit OneshotSender(std::shared_ptr<detail::OneshotSlot<T>> slot) : slot_(std::move(slot)) {}
  OneshotSender(OneshotSender&&) noexcept = default;
  OneshotSender& operator=(OneshotSender&& other) noexcept {
    if (this != &other) {
      cancel();
      slot_ = std::move(other.slot_);
    }
    return *this;
  }
  ~OneshotSender() { cancel(); }

  // Hands `value` to the receiver; false when it is gone (the value is dropped).
  bool send(T value) && { return std::exchange(slot_, nullptr)->send(std::move(value)); }

 private:
  void cancel() {
    if (slot_) std::exchange(slot_, nullptr)->cancel();
  }

  std::shared_ptr<detail::OneshotSlot<T>> slot_;  // none once sent or moved from
};

template <typename T>
class [[nodiscard]] OneshotReceiver {
 public:
  explicit OneshotReceiver(std::shared_ptr<detail::OneshotSlot<T>> slot) : slot_(std::move(slot)) {}
  OneshotReceiver(OneshotReceiver&&) noexcept = default;
  OneshotReceiver& operator=(OneshotReceiver&& other) noexcept {
    if (this != &other) {
      close();
      slot_ = std::move(other.slot_);
    }
    return *this;
  }
  ~OneshotReceiver() { close(); }

  // The value sent, or Cancelled when the sender went away without sending.
  auto operator co_await() && {
    class Awaiter final : public ParkingAwaiter {
     public:
      explicit Awaiter(OneshotReceiver receiver) : receiver_(std::move(receiver)) {}
      bool poll(const Waker& waker) override {
        outcome_ = receiver_.slot_->poll(waker);
        return outcome_.has_value();
      }
      std::expected<T, Cancelled> await_resume() { return std::move(*outcome_); }

     private:
      OneshotReceiver receiver_;
      std::optional<std::expected<T, Cancelled>> outcome_;
    };
    return Awaiter(std::move(*this));
  }

 private:
  void close() {
    if (slot_) std::exchange(slot_, nullptr)->close();
  }

  std::shared_ptr<detail::OneshotSlot<T>> slot_;  // none once moved from
};

template <typename T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot() {
  auto slot = std::make_shared<detail::OneshotSlot<T>>();
  return {OneshotSender<T>(slot), OneshotReceiver<T>(slot)};
}

}  // namespace zuda::future
