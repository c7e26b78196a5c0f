#pragma once

// ServingThread: the thread of a test helper that plays another X client
// (the window manager, a drag source). It hands every event of the helper's
// xcb connection to `handle`, flushing the requests made meanwhile after each
// event, until it is destroyed (it stops and joins) or the connection breaks.
//
// The helper's other threads may make requests on the connection and wait
// for their replies: events read off the socket during such a wait go to
// xcb's queue, where this thread waits.

#include <xcb/xcb.h>

#include <atomic>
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
  xcb_window_t wake_window_;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

}  // namespace zuda_x11::testing
