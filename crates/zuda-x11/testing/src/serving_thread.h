#pragma once

// ServingThread: the thread of a test helper that plays another X client
// (the window manager, a drag source). It hands every event of the helper's
// xcb connection to `handle`, flushing the requests made meanwhile after each
// batch, until it is destroyed (it stops and joins) or the connection breaks.
//
// The helper's other threads may send requests on the connection, but must
// not wait for replies once it serves: xcb would read events during such a
// wait, where this thread, waiting on the socket, does not see them.

#include <xcb/xcb.h>

#include <functional>
#include <thread>

namespace zuda_x11::testing {

class ServingThread {
 public:
  using Handler = std::function<void(const xcb_generic_event_t&)>;

  ServingThread(xcb_connection_t* connection, Handler handle);
  ~ServingThread();
  ServingThread(const ServingThread&) = delete;
  ServingThread& operator=(const ServingThread&) = delete;

 private:
  void serve();

  xcb_connection_t* connection_;
  Handler handle_;
  int stop_ = -1;
  std::thread thread_;
};

}  // namespace zuda_x11::testing
