/*
 * Forwards calls to the reactor under the watch's id; a non-null reactor_ marks the watch that
 * must remove the registration.
 */
#include "xruntime/io_watch.h"

#include "reactor.h"

namespace xruntime {

IoWatch::IoWatch(IoWatch&& other) noexcept
    : reactor_(std::move(other.reactor_)), id_(other.id_), fd_(other.fd_) {}

IoWatch& IoWatch::operator=(IoWatch&& other) noexcept {
  if (this != &other) {
    // Must run before the members change, since it needs the old reactor_ and id_.
    unregister();
    reactor_ = std::move(other.reactor_);
    id_ = other.id_;
    fd_ = other.fd_;
  }
  return *this;
}

IoWatch::~IoWatch() { unregister(); }

xstd::Result<void> IoWatch::set_interest(Interest interest) { return reactor_->set_interest(id_, interest); }

std::optional<IoWatch::Readiness> IoWatch::poll_ready(const zuda::future::Waker& waker) {
  return reactor_->poll_watch(id_, waker);
}

void IoWatch::unregister() noexcept {
  // A moved-from watch has a null reactor_, so nothing is removed twice.
  if (reactor_) std::exchange(reactor_, nullptr)->remove_watch(id_);
}

}  // namespace xruntime
