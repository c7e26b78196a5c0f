#pragma once

// EasyTransfer: one hop of an exchange as libcurl runs it - the easy handle
// and everything it points at (the header lines, the parsed URL, the request
// body, the error buffer). The socket loop owns it from start to end and is
// the only one to touch it; libcurl's callbacks for it run inside the loop.
//
// The callbacks hand the reply to the TransferState shared with the tasks:
// header lines, body bytes (pausing receiving when the buffer is full) and
// the outcome. A streamed request body is read here, one chunk per callback;
// when its reader is pending, sending pauses until the reader's waker asks the
// loop to resume it.
//
// A hop with an address check opens every connection through on_open_socket,
// which asks the check first, and never shares a connection. A hop with an
// idle limit keeps an IdleWatch, on the loop's clock, that the loop consults
// for its deadline.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "curl_handles.h"
#include "hop.h"
#include "http_client/address_check.h"
#include "http_client/async_body.h"
#include "idle_watch.h"
#include "stream_reader.h"
#include "transfer_state.h"
#include "xruntime/clock.h"
#include "xstd/badge.h"
#include "xstd/error.h"
#include "zuda/future/waker.h"

namespace stream_http_client {

using TransferId = std::uint64_t;

enum class Direction { Receive, Send };

// What every hop is sent with.
struct TransferSettings {
  // The time left of the exchange's total timeout.
  std::chrono::milliseconds timeout;
  // Sent unless the request carries its own User-Agent field.
  std::string_view user_agent;
  // The request's own limits and check, when it has them.
  std::optional<std::chrono::milliseconds> connect_timeout;
  std::optional<std::chrono::milliseconds> idle_timeout;
  std::optional<http_client::AddressCheck> address_check;
};

class EasyTransfer {
 public:
  // Prepares the easy handle for `hop`. `upload` is the reader of a streamed
  // body (the hop's body is then Streamed); `resume_sending` is the waker
  // that reader gets while it is pending; `clock` is the loop's, which the
  // idle limit runs on. Fails with libcurl's text.
  static xstd::Result<std::unique_ptr<EasyTransfer>> create(TransferId id, const Hop& hop,
                                                           std::unique_ptr<http_client::AsyncRead> upload,
                                                           const TransferSettings& settings,
                                                           std::shared_ptr<xruntime::Clock> clock,
                                                           std::shared_ptr<TransferState> state,
                                                           zuda::future::Waker resume_sending);
  EasyTransfer(const EasyTransfer&) = delete;
  EasyTransfer& operator=(const EasyTransfer&) = delete;
  // A transfer destroyed before libcurl finished it (cancelled, or its loop
  // stopped) ends as a failure, so nobody waits for it forever. It must not
  // be in a multi handle any more.
  ~EasyTransfer();

  TransferId id() const { return id_; }
  CURL* easy() const { return easy_.get(); }

  // Lets a paused direction go on (the other keeps its state).
  void resume(Direction direction);
  // libcurl finished the transfer with `code`: tells the waiting side.
  void finish(CURLcode code);
  // The transfer ends without libcurl finishing it.
  void abandon(std::string reason);

  // When the transfer will have been silent for longer than its idle limit;
  // none without a limit, or while it stands paused.
  std::optional<IdleWatch::Instant> idle_deadline() const;
  // The idle limit ran out: the transfer ends with a timeout.
  void time_out_idle();

 public:
  // For create only.
  EasyTransfer(xstd::Badge<EasyTransfer>, TransferId id, Target target, std::shared_ptr<xruntime::Clock> clock,
               std::shared_ptr<TransferState> state, zuda::future::Waker resume_sending);

 private:

  xstd::Result<void> configure(const Hop& hop, const TransferSettings& settings);

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_write(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_read(char* into, std::size_t size, std::size_t count, void* self);
  static int on_progress(void* self, curl_off_t download_total, curl_off_t downloaded, curl_off_t upload_total,
                         curl_off_t uploaded);
  static curl_socket_t on_open_socket(void* self, curlsocktype purpose, curl_sockaddr* address);

  // Bytes moved: the silence starts over.
  void note_activity();
  // Tells the idle watch whether either direction stands paused.
  void note_pause_state();

  TransferId id_;
  curl::EasyHandle easy_;
  // libcurl reads these while the transfer runs.
  Target target_;
  curl::HeaderList header_lines_;
  http_client::Bytes body_;
  std::optional<StreamReader> upload_;
  std::array<char, CURL_ERROR_SIZE> error_text_{};

  std::shared_ptr<xruntime::Clock> clock_;
  std::shared_ptr<TransferState> state_;
  zuda::future::Waker resume_sending_;
  std::optional<std::string> upload_failure_;
  std::optional<http_client::AddressCheck> address_check_;
  // The first refusal of the address check, reported if no address answers.
  std::optional<std::string> address_refusal_;
  std::optional<IdleWatch> idle_;
  curl_off_t uploaded_ = 0;
  bool receive_paused_ = false;
  bool send_paused_ = false;
  bool finished_ = false;
};

}  // namespace stream_http_client
