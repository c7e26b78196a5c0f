#pragma once

// Driver: the way to one socket loop from any thread. The socket loop is a
// libcurl multi handle run as a task on an async runtime: it watches the
// sockets libcurl names through the runtime's reactor, keeps libcurl's timer
// as a runtime Sleep, and is the only code that touches the multi handle and
// its easy handles. Transfers started through one Driver share the multi
// handle's connection pool (and HTTP/2 connections), so requests to the same
// origin reuse connections.
//
// Other threads only post commands - start a transfer, resume a paused one,
// cancel one - which wake the loop. A Driver is shared (the client, every
// transfer's handle); when the last reference goes the loop ends, ending what
// it still runs. When its runtime shuts down the loop ends too, every waiting
// transfer fails, and running() turns false so the client starts another.
// The transfers' idle limits run on the clock of the loop's runtime.

#include <atomic>
#include <memory>
#include <variant>

#include "easy_transfer.h"
#include "transfer.h"
#include "xruntime/channel.h"
#include "xruntime/clock.h"
#include "xruntime/Forward.h"
#include "xstd/badge.h"
#include "xstd/error.h"

namespace stream_http_client {

struct StartTransfer {
  std::unique_ptr<EasyTransfer> transfer;
};
struct ResumeTransfer {
  TransferId id;
  Direction direction;
};
struct CancelTransfer {
  TransferId id;
};
using Command = std::variant<StartTransfer, ResumeTransfer, CancelTransfer>;

class Driver : public std::enable_shared_from_this<Driver> {
 public:
  // Starts a socket loop on `runtime`. Stops the program with "HTTP client
  // should be initialized" when libcurl has no multi handle to give.
  static std::shared_ptr<Driver> start(const xruntime::Handle& runtime);

  // False once the loop has ended.
  bool running() const { return !commands_.is_closed(); }

  // Starts one hop. Fails with libcurl's text when the hop cannot be set up,
  // and when the loop has ended.
  xstd::Result<Transfer> start_transfer(const Hop& hop, std::unique_ptr<http_client::AsyncRead> upload,
                                        const TransferSettings& settings);
  void resume(TransferId id, Direction direction) { post(ResumeTransfer{id, direction}); }
  void cancel(TransferId id) { post(CancelTransfer{id}); }

 public:
  // For start only.
  Driver(xstd::Badge<Driver>, xruntime::Channel<Command>::Sender commands, std::shared_ptr<xruntime::Clock> clock)
      : commands_(std::move(commands)), clock_(std::move(clock)) {}

 private:
  bool post(Command command) { return commands_.send(std::move(command)); }

  xruntime::Channel<Command>::Sender commands_;
  std::shared_ptr<xruntime::Clock> clock_;
  std::atomic<TransferId> next_id_{1};
};

}  // namespace stream_http_client
