#pragma once

#include <functional>
#include <utility>

namespace zuda::subscription {

// The guard every observer and listener registration returns. Destroying it
// ends the registration; detach() keeps the registration for good (until its
// callback declines, or its emitter is released).
class Subscription {
 public:
  explicit Subscription(std::move_only_function<void()> unsubscribe) : unsubscribe_(std::move(unsubscribe)) {}

  Subscription(Subscription&& other) noexcept : unsubscribe_(std::exchange(other.unsubscribe_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      end();
      unsubscribe_ = std::exchange(other.unsubscribe_, nullptr);
    }
    return *this;
  }
  ~Subscription() { end(); }

  // Gives up the right to end the registration.
  void detach() && { unsubscribe_ = nullptr; }

 private:
  void end() {
    if (auto unsubscribe = std::exchange(unsubscribe_, nullptr)) unsubscribe();
  }

  std::move_only_function<void()> unsubscribe_;
};

}  // namespace zuda::subscription
