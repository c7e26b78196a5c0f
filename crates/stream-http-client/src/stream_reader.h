#pragma once

// Feeds a request body of the Reader form to the transport one chunk at a
// time: each call reads at most kChunkCapacity bytes. The reader is dropped
// at its end (a read of 0 bytes) or at its first failure, which is reported
// once; every later call reports the end.

#include <cstddef>
#include <memory>
#include <span>

#include "http_client/async_body.h"
#include "zuda/future/waker.h"

namespace stream_http_client {

class StreamReader {
 public:
  static constexpr std::size_t kChunkCapacity = 4096;

  explicit StreamReader(std::unique_ptr<http_client::AsyncRead> reader) : reader_(std::move(reader)) {}

  // The next chunk's size (0: the end), a failure, or none while the reader
  // is pending (it keeps `waker` to call when it can go on).
  http_client::ReadPoll next_chunk(const zuda::future::Waker& waker, std::span<char> into) {
    if (!reader_) return xstd::Result<std::size_t>(0);
    auto outcome = reader_->poll_read(waker, into.first(std::min(into.size(), kChunkCapacity)));
    if (outcome && (!*outcome || **outcome == 0)) reader_.reset();
    return outcome;
  }

 private:
  std::unique_ptr<http_client::AsyncRead> reader_;
};

}  // namespace stream_http_client
