#pragma once

// Runs a client's exchanges from a test or a benchmark: an async runtime to
// run them on, as the application does, on a clock the test can move
// forward, and a way for the calling thread to block until a future ends.
//
//   Harness harness;
//   auto response = harness.run(harness.client.get(server.url("/v1/models"), {}, true));
//   harness.clock->advance(5min);   // a five-minute idle limit runs out

#include <chrono>
#include <memory>
#include <type_traits>
#include <utility>

#include "stream_http_client/stream_http_client.h"
#include "xlog/fatal.h"
#include "xruntime/runtime.h"
#include "xruntime/testing/loop_app.h"
#include "xruntime/testing/test_clock.h"
#include "zuda/future/future.h"

namespace stream_http_client::testing {

// Only catches a hang; nothing here measures time.
inline constexpr std::chrono::seconds kHang(60);

// The calling thread's main loop, blocking it on futures (which then run
// outside any runtime).
class Blocker : public xruntime::testing::MainLoop {
 public:
  template <typename T>
  T wait(zuda::future::Future<T> future) const {
    return MainLoop::wait(std::move(future), kHang, "waited too long for a future");
  }
};

struct Harness {
  explicit Harness(std::chrono::milliseconds timeout = std::chrono::seconds(30))
      : client(StreamHttpClient::new_from_timeout(timeout)) {}

  // Runs `future` as a task of the runtime and blocks until it ends.
  template <typename T>
  T run(zuda::future::Future<T> future) {
    auto joined = blocker.wait(xruntime::testing::join(runtime.spawn(std::move(future))));
    if (!joined) xlog::fatal("a runtime task was cancelled");
    if constexpr (!std::is_void_v<T>) return std::move(*joined);
  }

  Blocker blocker;
  std::shared_ptr<xruntime::testing::TestClock> clock = std::make_shared<xruntime::testing::TestClock>();
  xruntime::Runtime runtime{2, clock};
  StreamHttpClient client;
};

}  // namespace stream_http_client::testing
