#pragma once

// What one transfer shares between libcurl's callbacks, which the driver runs
// under its own lock on whichever thread drives libcurl, and the tasks that
// wait on it: the exchange waiting for the reply head, then the reader of the
// body. Each side holds this object's lock only briefly and wakes the other
// through its Waker; nothing here resumes a task inline.
//
// The head is complete at the empty line after a final status line (an
// interim 1xx head is dropped). A line that starts with white space goes on
// with the field line before it (obsolete line folding) and is joined to it
// with one space; a line without a colon is no field and is skipped.
//
// The body is buffered up to kPauseAt bytes; beyond that libcurl is told to
// pause receiving, and the reader asks for the transfer to go on once it has
// drained the buffer below kResumeBelow.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "http_client/async_body.h"
#include "http_client/header_map.h"
#include "http_client/version.h"
#include "xstd/error.h"
#include "zuda/future/waker.h"

namespace stream_http_client {

class TransferState {
 public:
  static constexpr std::size_t kPauseAt = 256 * 1024;
  static constexpr std::size_t kResumeBelow = 64 * 1024;

  struct Head {
    std::uint16_t status = 0;
    http_client::Version version = http_client::Version::Http11;
    http_client::HeaderMap headers;
  };

  // libcurl's side.

  // One header line as libcurl hands it over, line break included. False when
  // the reply head cannot be built: the transfer must then stop.
  bool on_header_line(std::string_view line);
  // Body bytes. False when the buffer is full: nothing was taken and
  // receiving must pause.
  bool on_body(std::string_view bytes);
  // The transfer ended, well or with libcurl's text of what went wrong.
  void on_done(std::optional<std::string> failure);

  // The tasks' side.

  // The head once it is complete, or the failure that ended the transfer
  // before it; none (after keeping `waker`) while it is on its way.
  std::optional<xstd::Result<Head>> poll_head(const zuda::future::Waker& waker);

  struct BodyPoll {
    http_client::ReadPoll outcome;
    // The reader drained a paused transfer: it must ask for receiving to go on.
    bool resume_receiving = false;
  };
  BodyPoll poll_body(const zuda::future::Waker& waker, std::span<char> into);

  // True once the transfer has ended and every body byte has been read.
  bool finished() const;
  // True once the final head has arrived whole.
  bool head_complete() const;

 private:
  bool parse_status_line(std::string_view line);
  // Checks `line` and keeps it as the field line in the making; false (with
  // the head's failure set) when it is no valid field.
  bool take_field_line(std::string line);
  // Adds the field line in the making, if any, to the head.
  void add_field_line();

  mutable std::mutex lock_;
  // The head in the making, then the head.
  Head head_;
  bool status_seen_ = false;
  // The last field line, checked but kept back until the next line shows
  // whether it goes on.
  std::string field_line_;
  bool head_complete_ = false;
  std::optional<xstd::Error> head_failure_;
  // Received body bytes not read yet: buffer_ from consumed_ on.
  std::string buffer_;
  std::size_t consumed_ = 0;
  bool receive_paused_ = false;
  bool done_ = false;
  std::optional<std::string> failure_;
  std::optional<zuda::future::Waker> head_waiter_;
  std::optional<zuda::future::Waker> body_waiter_;
};

}  // namespace stream_http_client
