/*
 * Marks a channel cancelled and wakes its waiting receiver, unless a value was sent or the channel
 * closed first.
 */
#include "zuda/future/oneshot.h"

namespace zuda::future::detail {

void OneshotCore::cancel() {
  std::optional<Waker> to_wake;  // woken after the lock
  {
    std::lock_guard guard(lock_);
    if (sent_ || closed_) return;
    cancelled_ = true;
    to_wake = std::exchange(receiver_, std::nullopt);
  }
  if (to_wake) to_wake->wake();
}

}  // namespace zuda::future::detail
