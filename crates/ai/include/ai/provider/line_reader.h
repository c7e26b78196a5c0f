#pragma once

// LineReader: a reply body cut into lines of UTF-8 text as its bytes arrive,
// wherever the network happened to cut them.
//
// - A line ends at a line feed, which is removed, and so is one carriage
//   return right before it; nothing else is trimmed.
// - Bytes after the last line feed are one more line if there are any.
// - A line that is not valid UTF-8 is delivered as a failure in its place;
//   the lines after it follow as usual. Only whole lines are checked, so a
//   character split across two reads is fine.
// - A failed body read is delivered as a failure kReplyBrokeOff (the body's
//   error as its cause) and ends the lines.
// - A line longer than kMaxLineBytes (a line feed not in sight) is a failure
//   that ends the lines: a finished image arrives as one line, but the bytes
//   a reply may make the program hold stay bounded.
// Once the lines end, the body and the buffer are released.
//
// A line stays valid until the next poll. The reader is polled by one task at
// a time and may move between threads between polls.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "http_client/async_body.h"
#include "xstd/error.h"
#include "zuda/future/waker.h"

namespace ai::provider {

// A line, or the failure that took its place.
using Line = xstd::Result<std::string_view>;

// The message of the failure a failed body read gives.
inline constexpr std::string_view kReplyBrokeOff = "the reply broke off";

// What one poll finds: none while pending; else the next line, or none at
// the end.
using LinePoll = std::optional<std::optional<Line>>;

class LineReader {
 public:
  static constexpr std::size_t kMaxLineBytes = 64 * 1024 * 1024;

  explicit LineReader(http_client::AsyncBody body);

  // Pending: the body keeps `waker` and wakes it when reading may go on.
  LinePoll poll_line(const zuda::future::Waker& waker);

 private:
  LinePoll deliver(std::string_view line);
  LinePoll finish(std::optional<Line> last);

  // Grows with realloc: a large buffer moves by remapping its pages, so a
  // line of many megabytes is neither copied nor zeroed as it grows.
  struct Free {
    void operator()(char* bytes) const noexcept;
  };

  void grow(std::size_t capacity);

  http_client::AsyncBody body_;
  std::unique_ptr<char[], Free> buffer_;
  std::size_t capacity_ = 0;
  // buffer_[start_, filled_) is read and not delivered yet; its first
  // scanned_ bytes hold no line feed.
  std::size_t start_ = 0;
  std::size_t filled_ = 0;
  std::size_t scanned_ = 0;
  bool body_ended_ = false;
  bool finished_ = false;
};

}  // namespace ai::provider
