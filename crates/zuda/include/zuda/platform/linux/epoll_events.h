#pragma once

// What the loops built on epoll share - the main loop's and the async
// runtime's reactor: the epoll forms of the main loop's Interest and
// Readiness, and the registration of a loop's own descriptors.

#include <sys/epoll.h>

#include <cstdint>
#include <string>
#include <system_error>

#include "zuda/platform/linux/linux_dispatcher.h"

namespace zuda::platform::epoll {

// The events to ask epoll for: level-triggered, unless the caller adds flags.
inline std::uint32_t event_mask(LinuxDispatcher::Interest interest) {
  return (interest.readable ? EPOLLIN : 0u) | (interest.writable ? EPOLLOUT : 0u);
}

// What epoll reported.
inline LinuxDispatcher::Readiness readiness(std::uint32_t events) {
  return LinuxDispatcher::Readiness{
      .readable = (events & EPOLLIN) != 0,
      .writable = (events & EPOLLOUT) != 0,
      .hang_up = (events & EPOLLHUP) != 0,
      .error = (events & EPOLLERR) != 0,
  };
}

// Adds `fd` to `epoll` for reading, reported with `data`: a loop's own
// eventfd or timerfd. False, with errno set, when epoll refuses.
inline bool add_readable(int epoll, int fd, std::uint64_t data) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = data;
  return ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

// The system's text for an errno value.
inline std::string errno_text(int error) { return std::system_category().message(error); }

}  // namespace zuda::platform::epoll
