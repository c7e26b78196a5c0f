#pragma once

// What copies of a StreamHttpClient share: the timeout and the socket loop
// whose connection pool every exchange uses.

#include <chrono>
#include <memory>
#include <mutex>

#include "driver.h"
#include "xruntime/Forward.h"

namespace stream_http_client {

class ClientCore {
 public:
  explicit ClientCore(std::chrono::milliseconds timeout) : timeout_(timeout) {}

  std::chrono::milliseconds timeout() const { return timeout_; }

  // The client's socket loop, started on `runtime` when there is none or its
  // runtime has shut down.
  std::shared_ptr<Driver> driver(const xruntime::Handle& runtime) {
    std::lock_guard guard(lock_);
    if (!driver_ || !driver_->running()) driver_ = Driver::start(runtime);
    return driver_;
  }

 private:
  const std::chrono::milliseconds timeout_;
  std::mutex lock_;
  std::shared_ptr<Driver> driver_;  // guarded by lock_
};

}  // namespace stream_http_client
