#pragma once

// AsyncBody: the body of a request or a reply, in one of three forms:
//   Empty  - no bytes;
//   Buffer - shared immutable bytes and a read position that starts at 0;
//   Reader - an owned asynchronous reader, for bytes that arrive over time
//            (a streamed reply, an upload produced on the fly).
//
// A body is read like any asynchronous reader, from inside a task:
//
//   char buffer[4096];
//   for (;;) {
//     auto count = co_await body.read(buffer);
//     XCO_TRY(count);
//     if (*count == 0) break;   // the end
//     consume(std::string_view(buffer, *count));
//   }
//
// Reading Empty reports the end at once; reading Buffer copies what is left
// (as much as fits) and never waits; reading Reader forwards to the reader.
// After the end every read reports 0 bytes again.
//
// A body is move-only and may move between threads; it is read by one task
// at a time.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "http_client/bytes.h"
#include "xstd/error.h"
#include "zuda/future/future.h"
#include "zuda/future/waker.h"

namespace http_client {

// The outcome of one poll of a read: none while pending, else the number of
// bytes read (0 at the end) or the failure.
using ReadPoll = std::optional<xstd::Result<std::size_t>>;

// A source of bytes that may have to wait for them.
class AsyncRead {
 public:
  virtual ~AsyncRead() = default;

  // Reads into `into`. Ready: how many bytes were read, 0 once the source is
  // exhausted (or when `into` is empty), or the failure. Pending: keeps a copy
  // of `waker` (replacing an earlier one) and wakes it, from any thread, when
  // reading may go on.
  virtual ReadPoll poll_read(const zuda::future::Waker& waker, std::span<char> into) = 0;
};

// co_await of one read: suspends the task until `reader` (anything with a
// poll_read like AsyncRead's) is ready.
template <typename R>
class ReadAwaiter final : public zuda::future::ParkingAwaiter {
 public:
  ReadAwaiter(R& reader, std::span<char> into) : reader_(reader), into_(into) {}

  bool poll(const zuda::future::Waker& waker) override {
    outcome_ = reader_.poll_read(waker, into_);
    return outcome_.has_value();
  }
  xstd::Result<std::size_t> await_resume() { return std::move(*outcome_); }

 private:
  R& reader_;
  std::span<char> into_;
  ReadPoll outcome_;
};

class AsyncBody {
 public:
  struct Empty {};
  struct Buffer {
    Bytes bytes;
    std::size_t position = 0;
  };
  using Reader = std::unique_ptr<AsyncRead>;
  using Form = std::variant<Empty, Buffer, Reader>;

  // Empty.
  AsyncBody() = default;
  // Buffer over the string's bytes, position 0.
  AsyncBody(std::string bytes) : form_(Buffer{Bytes(std::move(bytes))}) {}
  explicit AsyncBody(Bytes bytes) : form_(Buffer{std::move(bytes)}) {}
  // Reader; a null reader stops the program.
  explicit AsyncBody(Reader reader);

  AsyncBody(AsyncBody&&) noexcept = default;
  AsyncBody& operator=(AsyncBody&&) noexcept = default;

  const Form& form() const { return form_; }
  Form& form() { return form_; }

  ReadPoll poll_read(const zuda::future::Waker& waker, std::span<char> into);
  ReadAwaiter<AsyncBody> read(std::span<char> into) { return ReadAwaiter<AsyncBody>(*this, into); }

 private:
  Form form_;
};

// How many bytes a body read whole may have, and what the body is, for the
// error once it has more: {16 << 20, "the model list"} fails with "the model
// list is larger than 16 MiB".
struct BodyLimit {
  std::size_t bytes;
  // A literal: the limit travels into coroutines by value.
  std::string_view what;

  // "<what> is larger than <bytes>": "64 KiB", "16 MiB", "1 GiB" for exact
  // multiples, else "1000 bytes".
  std::string exceeded() const;
};

// Reads `body` to its end: its bytes, the first failure, or the limit's error
// as soon as a byte past the limit arrives. It never holds more than the
// limit and one read's worth of bytes.
zuda::future::Future<xstd::Result<std::string>> read_to_end(AsyncBody body, BodyLimit limit);

}  // namespace http_client
