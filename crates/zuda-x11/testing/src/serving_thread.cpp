#include "serving_thread.h"

#include <cstdint>
#include <cstdlib>

#include "xlog/fatal.h"

namespace zuda_x11::testing {

// The thread waits in xcb_wait_for_event rather than on the socket: another
// thread's flush may read the helper's events off the socket into xcb's queue,
// and a wait on the socket would then sleep through them. To stop it, the
// destructor sends this client message to a window of the connection's own.
ServingThread::ServingThread(xcb_connection_t* connection, Handler handle)
    : connection_(connection), handle_(std::move(handle)), wake_window_(xcb_generate_id(connection)) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  const xcb_void_cookie_t created =
      xcb_create_window_checked(connection_, XCB_COPY_FROM_PARENT, wake_window_, root, -1, -1, 1, 1, 0,
                                XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  if (xcb_generic_error_t* error = xcb_request_check(connection_, created)) {
    std::free(error);
    xlog::fatal("cannot make the window that stops a test helper's thread");
  }
  thread_ = std::thread([this] { serve(); });
}

ServingThread::~ServingThread() {
  stopping_.store(true);
  xcb_client_message_event_t wake{};
  wake.response_type = XCB_CLIENT_MESSAGE;
  wake.format = 32;
  wake.window = wake_window_;
  xcb_send_event(connection_, 0, wake_window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&wake));
  xcb_flush(connection_);
  thread_.join();
  xcb_destroy_window(connection_, wake_window_);
  xcb_flush(connection_);
}

void ServingThread::serve() {
  // Null once the connection breaks.
  while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
    if (stopping_.load()) {
      std::free(event);
      return;
    }
    handle_(*event);
    std::free(event);
    // The requests the handler made, and those of the other threads.
    xcb_flush(connection_);
  }
}

}  // namespace zuda_x11::testing
