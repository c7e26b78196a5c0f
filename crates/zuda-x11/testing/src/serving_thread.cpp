#include "serving_thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "xlog/fatal.h"

namespace zuda_x11::testing {

ServingThread::ServingThread(xcb_connection_t* connection, Handler handle)
    : connection_(connection), handle_(std::move(handle)), stop_(::eventfd(0, EFD_CLOEXEC)) {
  if (stop_ < 0) xlog::fatal("cannot make the eventfd that stops a test helper's thread");
  thread_ = std::thread([this] { serve(); });
}

ServingThread::~ServingThread() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(stop_, &one, sizeof one);
  thread_.join();
  ::close(stop_);
}

void ServingThread::serve() {
  pollfd watched[2] = {{.fd = xcb_get_file_descriptor(connection_), .events = POLLIN, .revents = 0},
                       {.fd = stop_, .events = POLLIN, .revents = 0}};
  while (true) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      handle_(*event);
      std::free(event);
    }
    xcb_flush(connection_);
    if (xcb_connection_has_error(connection_) != 0) return;
    if (::poll(watched, 2, -1) < 0 && errno != EINTR) return;
    if (watched[1].revents != 0) return;
  }
}

}  // namespace zuda_x11::testing
