#pragma once

// What the runtime's tests share: a real main loop and background pool, a way
// for the test thread to block on a future, and probes that report where a
// coroutine frame was destroyed.

#include <pthread.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "xlog/fatal.h"
#include "xruntime/join_handle.h"
#include "xruntime/oneshot.h"
#include "zuda/executor/background_executor.h"
#include "zuda/executor/foreground_executor.h"
#include "zuda/future/future.h"
#include "zuda/future/task.h"
#include "zuda/platform/linux_dispatcher.h"

namespace xruntime::tests {

using namespace std::chrono_literals;
using zuda::future::Future;

// Only catches a hang; nothing here measures time.
inline constexpr std::chrono::seconds kHang(30);

inline std::string thread_name() {
  std::array<char, 16> name{};
  ::pthread_getname_np(::pthread_self(), name.data(), name.size());
  return name.data();
}

// The Linux main loop of the test thread and its background pool.
struct Loop {
  zuda::platform::LinuxDispatcher loop = zuda::platform::LinuxDispatcher::create({.background_threads = 2}).value();
  zuda::executor::ForegroundExecutor foreground{loop.dispatcher()};
  zuda::executor::BackgroundExecutor background{loop.dispatcher()};

  // Drives `future` on the test thread until it completes.
  template <typename T>
  T wait(Future<T> future) const {
    auto done = background.block_with_timeout(kHang, std::move(future));
    if (!done) xlog::fatal("a test waited too long");
    if constexpr (!std::is_void_v<T>) return std::move(*done);
  }
};

template <typename T>
Future<xstd::Result<T>> join(JoinHandle<T> joined) {
  co_return co_await std::move(joined);
}

template <typename T>
Future<T> join_task(zuda::future::Task<T> task) {
  co_return co_await std::move(task);
}

template <typename T>
Future<std::optional<T>> receive(typename Oneshot<T>::Receiver receiver) {
  co_return co_await std::move(receiver);
}

// Lives in a coroutine frame; when the frame is destroyed it sends the name of
// the destroying thread. A moved-from probe sends nothing.
class FrameProbe {
 public:
  static std::pair<FrameProbe, Oneshot<std::string>::Receiver> open() {
    auto [sender, receiver] = Oneshot<std::string>::open();
    return {FrameProbe(std::move(sender)), std::move(receiver)};
  }
  FrameProbe(FrameProbe&&) noexcept = default;
  FrameProbe& operator=(FrameProbe&&) = delete;
  ~FrameProbe() {
    if (sender_) std::move(*sender_).send(thread_name());
  }

 private:
  explicit FrameProbe(Oneshot<std::string>::Sender sender) : sender_(std::move(sender)) {}
  std::optional<Oneshot<std::string>::Sender> sender_;
};

}  // namespace xruntime::tests
