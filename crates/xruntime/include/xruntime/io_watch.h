#pragma once

// IoWatch: the readiness of one descriptor, reported by the runtime's reactor;
// the hook an I/O driver builds on (the HTTP client's socket loop: one watch
// per socket, its interest changed as the transfer asks, polled beside a
// Sleep for the transfer's timeout).
//
//   auto watch = XTRY(runtime.watch(fd, {.readable = true}));
//   const auto ready = co_await watch.ready();   // then read until EAGAIN, or not
//
// Readiness is level-triggered: a poll reports what the descriptor became
// ready for since the last report. When nothing is pending it keeps the
// waker and re-arms the descriptor, so one that is still ready - data left
// unread - is reported again at once. Hang-up and error are always reported.
//
// The watch owns its registration, not the descriptor: keep the descriptor
// open while the watch lives. One watch per descriptor. After the runtime shut
// down a watch reports nothing more.

#include <cstdint>
#include <memory>
#include <optional>

#include "xstd/error.h"
#include "zuda/future/poll_awaiter.h"
#include "zuda/future/waker.h"
#include "zuda/platform/linux/linux_dispatcher.h"

namespace xruntime {

namespace detail {
class Reactor;
}

class IoWatch {
 public:
  // What to watch for, and what was found; the main loop's own forms.
  using Interest = zuda::platform::LinuxDispatcher::Interest;
  using Readiness = zuda::platform::LinuxDispatcher::Readiness;

  // For Handle::watch: a registration the reactor has made.
  IoWatch(std::shared_ptr<detail::Reactor> reactor, std::uint64_t id, int fd)
      : reactor_(std::move(reactor)), id_(id), fd_(fd) {}
  IoWatch(IoWatch&& other) noexcept;
  IoWatch& operator=(IoWatch&& other) noexcept;
  IoWatch(const IoWatch&) = delete;
  IoWatch& operator=(const IoWatch&) = delete;
  ~IoWatch();

  int fd() const { return fd_; }

  // Watches for `interest` from now on; readiness not yet reported is dropped.
  xstd::Result<void> set_interest(Interest interest);

  // What became ready since the last report, else none after keeping `waker`
  // to wake when something does.
  std::optional<Readiness> poll_ready(const zuda::future::Waker& waker);

  // Awaits the next report.
  auto ready() noexcept {
    return zuda::future::PollAwaiter([this](const zuda::future::Waker& waker) { return poll_ready(waker); });
  }

 private:
  void unregister() noexcept;

  std::shared_ptr<detail::Reactor> reactor_;
  std::uint64_t id_;
  int fd_;
};

}  // namespace xruntime
