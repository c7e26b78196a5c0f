#pragma once

// What the runtime's tests share besides the real main loop of
// xruntime/testing: awaiting helpers, and probes that report where a
// coroutine frame was destroyed.

#include <pthread.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "xruntime/oneshot.h"
#include "xruntime/testing/loop_app.h"
#include "zuda/future/future.h"
#include "zuda/future/task.h"

namespace xruntime::tests {

using namespace std::chrono_literals;
using zuda::future::Future;

using testing::await_task;
using testing::join;
using testing::kHang;
using Loop = testing::MainLoop;

inline std::string thread_name() {
  std::array<char, 16> name{};
  ::pthread_getname_np(::pthread_self(), name.data(), name.size());
  return name.data();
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
