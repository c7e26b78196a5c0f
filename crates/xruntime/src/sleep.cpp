/*
 * Ties a timer in the reactor to the life of a Sleep: polling registers it, and destruction or
 * assignment cancels what is still registered.
 */
#include "xruntime/sleep.h"

#include "reactor.h"

namespace xruntime {

// Emptying the source's key leaves one owner; otherwise both would cancel the same timer.
Sleep::Sleep(Sleep&& other) noexcept
    : reactor_(std::move(other.reactor_)), deadline_(other.deadline_), timer_(std::exchange(other.timer_, std::nullopt)) {}

Sleep& Sleep::operator=(Sleep&& other) noexcept {
  if (this != &other) {
    unregister();
    reactor_ = std::move(other.reactor_);
    deadline_ = other.deadline_;
    timer_ = std::exchange(other.timer_, std::nullopt);
  }
  return *this;
}

Sleep::~Sleep() { unregister(); }

bool Sleep::poll(const zuda::future::Waker& waker) { return reactor_->poll_timer(deadline_, timer_, waker); }

void Sleep::unregister() noexcept {
  if (reactor_ && timer_) reactor_->cancel_timer(deadline_, *std::exchange(timer_, std::nullopt));
}

}  // namespace xruntime
