#include "ai/provider/line_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>

#include "xlog/fatal.h"
#include "xstd/utf8.h"

namespace ai::provider {
namespace {

// Free room asked of the buffer before each read.
constexpr std::size_t kReadBytes = 64 * 1024;
// Bytes that can hold the longest line and show that it is too long.
constexpr std::size_t kMaxUnread = LineReader::kMaxLineBytes + 1;

LinePoll ready(std::optional<Line> line) { return LinePoll(std::in_place, std::move(line)); }

}  // namespace

LineReader::LineReader(http_client::AsyncBody body) : body_(std::move(body)) {}

LinePoll LineReader::poll_line(const zuda::future::Waker& waker) {
  if (finished_) return finish(std::nullopt);
  for (;;) {
    const std::size_t unread = filled_ - start_;
    const char* begin = buffer_.get() + start_;
    if (scanned_ < unread) {
      const void* feed = std::memchr(begin + scanned_, '\n', unread - scanned_);
      if (feed != nullptr) {
        std::size_t length = static_cast<std::size_t>(static_cast<const char*>(feed) - begin);
        start_ += length + 1;
        scanned_ = 0;
        if (length > 0 && begin[length - 1] == '\r') --length;
        return deliver(std::string_view(begin, length));
      }
      scanned_ = unread;
    }

    if (body_ended_) {
      if (unread == 0) return finish(std::nullopt);
      // The last line stays in the buffer until the next poll releases it.
      finished_ = true;
      start_ = filled_;
      return deliver(std::string_view(begin, unread));
    }
    if (unread > kMaxLineBytes) {
      return finish(Line(xstd::fail("a line of the reply is longer than 64 MiB")));
    }

    // Room for the next read: first by moving the unread bytes to the front,
    // then by growing, never past what the longest line needs.
    const std::size_t wanted = std::min(kReadBytes, kMaxUnread - unread);
    if (capacity_ - filled_ < wanted) {
      if (start_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + start_, unread);
        start_ = 0;
        filled_ = unread;
      }
      if (capacity_ - filled_ < wanted) grow(std::min(std::max(capacity_ * 2, filled_ + wanted), kMaxUnread));
    }
    const std::size_t room = std::min(capacity_ - filled_, kMaxUnread - unread);
    auto read = body_.poll_read(waker, std::span<char>(buffer_.get() + filled_, room));
    if (!read) return std::nullopt;
    if (!*read) return finish(Line(std::unexpected(std::move(read->error()).context(std::string(kReplyBrokeOff)))));
    if (**read == 0) {
      body_ended_ = true;
    } else {
      filled_ += **read;
    }
  }
}

void LineReader::Free::operator()(char* bytes) const noexcept { std::free(bytes); }

void LineReader::grow(std::size_t capacity) {
  void* grown = std::realloc(buffer_.get(), capacity);
  if (grown == nullptr) xlog::fatal("out of memory for a line of the reply");
  static_cast<void>(buffer_.release());
  buffer_.reset(static_cast<char*>(grown));
  capacity_ = capacity;
}

LinePoll LineReader::deliver(std::string_view line) {
  auto valid = xstd::utf8::validate(line);
  if (!valid) return ready(Line(std::unexpected(std::move(valid).error())));
  return ready(Line(*valid));
}

LinePoll LineReader::finish(std::optional<Line> last) {
  finished_ = true;
  body_ = http_client::AsyncBody();
  buffer_.reset();
  capacity_ = start_ = filled_ = scanned_ = 0;
  return ready(std::move(last));
}

}  // namespace ai::provider
