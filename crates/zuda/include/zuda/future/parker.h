#pragma once

// Blocks one thread until another thread unparks it or a deadline passes.
// An unpark that comes before the park is remembered (one token), so a wake-up
// between "poll said pending" and "park" is never lost. Shared through a
// std::shared_ptr so that a Waker can unpark it from any thread.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "zuda/future/waker.h"

namespace zuda::future {

class Parker final : public Wake {
 public:
  // Waits for the token until `deadline`; true when it was unparked (the token
  // is consumed), false on timeout.
  bool park_until(std::chrono::steady_clock::time_point deadline);
  // Consumes the token without waiting; true when there was one.
  bool try_park();
  void unpark();

  void wake() override { unpark(); }

 private:
  std::mutex lock_;
  std::condition_variable unparked_;
  bool token_ = false;
};

}  // namespace zuda::future
