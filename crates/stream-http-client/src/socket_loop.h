#pragma once

// The state of a socket loop (see driver.h): the multi handle, the transfers
// it runs, one runtime watch per socket libcurl uses, libcurl's timer and the
// timer of the idle limits. It lives in the loop task's frame, and libcurl's
// socket and timer callbacks come back to it while the loop calls into
// libcurl.
//
// The idle timer (idle_timer_moment) is set for the earliest idle deadline of
// the transfers and only ever moved earlier: deadlines move later with every
// byte, and when the timer fires the loop ends the transfers whose deadline
// has passed and sets it again for the next one. Deadlines and the timer run
// on the runtime's clock.

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "curl_handles.h"
#include "driver.h"
#include "easy_transfer.h"
#include "xruntime/channel.h"
#include "xruntime/io_watch.h"
#include "xruntime/runtime.h"
#include "xruntime/sleep.h"
#include "zuda/future/future.h"

namespace stream_http_client {

class SocketLoop {
 public:
  // What woke the loop.
  struct Events {
    std::vector<Command> commands;
    std::vector<std::pair<curl_socket_t, xruntime::IoWatch::Readiness>> ready;
    bool timed_out = false;
    bool idle_check = false;
    // Every Driver is gone: nobody will start or read a transfer again.
    bool closed = false;

    bool any() const { return closed || timed_out || idle_check || !commands.empty() || !ready.empty(); }
  };

  SocketLoop(xruntime::Handle runtime, curl::MultiHandle multi);
  SocketLoop(const SocketLoop&) = delete;
  SocketLoop& operator=(const SocketLoop&) = delete;
  // Ends every transfer still running (their waiters see a failure) and
  // closes the pooled connections.
  ~SocketLoop();

  // Awaits the next events: commands, socket readiness, libcurl's timeout.
  auto next_events(xruntime::Channel<Command>::Receiver& commands) { return EventsAwaiter(*this, commands); }

  void apply(Command command);
  void on_ready(curl_socket_t socket, xruntime::IoWatch::Readiness readiness);
  void on_timeout();
  // Ends the transfers silent for longer than their idle limit.
  void expire_idle();
  // Sets the idle timer for the earliest idle deadline, if it is earlier
  // than the one set (or none is).
  void arm_idle_timer();

 private:
  class EventsAwaiter final : public zuda::future::ParkingAwaiter {
   public:
    EventsAwaiter(SocketLoop& loop, xruntime::Channel<Command>::Receiver& commands)
        : loop_(loop), commands_(commands) {}
    bool poll(const zuda::future::Waker& waker) override;
    Events await_resume() { return std::move(events_); }

   private:
    SocketLoop& loop_;
    xruntime::Channel<Command>::Receiver& commands_;
    Events events_;
  };

  void act(curl_socket_t socket, int what);
  // Hands every finished transfer its outcome and lets it go.
  void collect_finished();
  // Takes `transfer` off the multi handle and lets it go.
  void remove(EasyTransfer& transfer);

  static int on_socket(CURL* easy, curl_socket_t socket, int what, void* self, void* socket_data);
  static int on_timer(CURLM* multi, long timeout_ms, void* self);

  xruntime::Handle runtime_;
  curl::MultiHandle multi_;
  std::unordered_map<TransferId, std::unique_ptr<EasyTransfer>> transfers_;
  std::unordered_map<curl_socket_t, xruntime::IoWatch> watches_;
  std::optional<xruntime::Sleep> timeout_;
  std::optional<xruntime::Sleep> idle_timer_;
  IdleWatch::Instant idle_timer_at_{};
};

// The loop task. Its frame owns the command receiver, so the channel closes
// when the loop ends - done, aborted by its runtime, or never started because
// the runtime had shut down already.
zuda::future::Future<void> run_socket_loop(xruntime::Handle runtime, curl::MultiHandle multi,
                                           xruntime::Channel<Command>::Receiver commands);

}  // namespace stream_http_client
