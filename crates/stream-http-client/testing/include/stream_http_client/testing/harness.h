#pragma once

// Runs a client's exchanges from a test or a benchmark: an async runtime to
// run them on, as the application does, and a way for the calling thread to
// block until a future ends.
//
//   Harness harness;
//   auto response = harness.run(harness.client.get(server.url("/v1/models"), {}, true));

#include <chrono>
#include <type_traits>
#include <utility>

#include "stream_http_client/stream_http_client.h"
#include "xlog/fatal.h"
#include "xruntime/runtime.h"
#include "zuda/executor/background_executor.h"
#include "zuda/future/future.h"
#include "zuda/platform/linux_dispatcher.h"

namespace stream_http_client::testing {

// Only catches a hang; nothing here measures time.
inline constexpr std::chrono::seconds kHang(60);

// Blocks the calling thread on futures, which then run outside any runtime.
class Blocker {
 public:
  template <typename T>
  T wait(zuda::future::Future<T> future) const {
    auto done = background_.block_with_timeout(kHang, std::move(future));
    if (!done) xlog::fatal("waited too long for a future");
    if constexpr (!std::is_void_v<T>) return std::move(*done);
  }

 private:
  zuda::platform::LinuxDispatcher loop_ = zuda::platform::LinuxDispatcher::create({.background_threads = 1}).value();
  zuda::executor::BackgroundExecutor background_{loop_.dispatcher()};
};

template <typename T>
zuda::future::Future<xstd::Result<T>> join(xruntime::JoinHandle<T> joined) {
  co_return co_await std::move(joined);
}

struct Harness {
  explicit Harness(std::chrono::milliseconds timeout = std::chrono::seconds(30))
      : client(StreamHttpClient::new_from_timeout(timeout)) {}

  // Runs `future` as a task of the runtime and blocks until it ends.
  template <typename T>
  T run(zuda::future::Future<T> future) {
    auto joined = blocker.wait(join(runtime.spawn(std::move(future))));
    if (!joined) xlog::fatal("a runtime task was cancelled");
    if constexpr (!std::is_void_v<T>) return std::move(*joined);
  }

  Blocker blocker;
  xruntime::Runtime runtime{2};
  StreamHttpClient client;
};

}  // namespace stream_http_client::testing
