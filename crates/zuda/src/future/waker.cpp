/*
 * Supplies a waker that does nothing and a parker that blocks a thread until a deadline or an
 * unpark.
 */
#include "zuda/future/waker.h"

#include <utility>

#include "zuda/future/parker.h"

namespace zuda::future {

namespace {
class WakeNothing final : public Wake {
 public:
  void wake() override {}
};
}  // namespace

Waker Waker::noop() {
  static const Waker nothing(std::make_shared<WakeNothing>());
  return nothing;
}

bool Parker::park_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock guard(lock_);
  if (!unparked_.wait_until(guard, deadline, [&] { return token_; })) return false;
  token_ = false;
  return true;
}

bool Parker::try_park() {
  std::lock_guard guard(lock_);
  return std::exchange(token_, false);
}

void Parker::unpark() {
  {
    std::lock_guard guard(lock_);
    // A token set before the thread parks is kept, so the wake-up isn't lost; repeated unparks
    // leave just one token.
    token_ = true;
  }
  unparked_.notify_one();
}

}  // namespace zuda::future
