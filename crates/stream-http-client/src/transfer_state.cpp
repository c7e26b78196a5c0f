/*
 * Builds the reply head from header lines and buffers body bytes until a task reads them.
 * on_header_line holds each field line back until the next line shows it is finished; on_body
 * fills buffer_ and poll_body empties it; on_done settles whoever still waits. The public methods
 * take the lock, and the private helpers rely on it being held. Wakers are moved out under the
 * lock and called after its release, so a woken task does not run into a lock its waker still
 * holds.
 */
#include "transfer_state.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include <fmt/format.h>

namespace stream_http_client {

using http_client::HeaderMap;
using http_client::HeaderName;
using http_client::HeaderValue;
using http_client::Version;
using zuda::future::Waker;

namespace {

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

void wake(std::optional<Waker> waker) {
  if (waker) waker->wake();
}

// "Name: value", with white space around the value dropped.
xstd::Result<HeaderMap::Field> parse_field(std::string_view line) {
  // The line must hold a colon: without one, npos + 1 wraps to 0 and the whole line would serve as
  // both name and value.
  const std::size_t colon = line.find(':');
  auto name = HeaderName::parse(line.substr(0, colon));
  if (!name) return std::unexpected(std::move(name).error());
  auto value = HeaderValue::parse(trim(line.substr(colon + 1)));
  if (!value) return std::unexpected(std::move(value).error());
  return HeaderMap::Field(std::move(*name), std::move(*value));
}

}  // namespace

bool TransferState::parse_status_line(std::string_view line) {
  // "HTTP/1.1 200 OK", "HTTP/2 200"
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return false;
  const std::string_view version = line.substr(0, space);
  if (version == "HTTP/1.1") head_.version = Version::Http11;
  else if (version == "HTTP/2" || version == "HTTP/2.0") head_.version = Version::Http2;
  else if (version == "HTTP/1.0") head_.version = Version::Http10;
  else if (version == "HTTP/3" || version == "HTTP/3.0") head_.version = Version::Http3;
  else if (version == "HTTP/0.9") head_.version = Version::Http09;
  else return false;

  const std::string_view code = line.substr(space + 1, 3);
  unsigned status = 0;
  const auto [end, failure] = std::from_chars(code.data(), code.data() + code.size(), status);
  if (failure != std::errc() || end != code.data() + code.size() || code.size() != 3) return false;
  head_.status = static_cast<std::uint16_t>(status);
  // A new status line starts the head over, so fields of an interim head do not leak into the
  // final one.
  head_.headers = {};
  field_line_.clear();
  status_seen_ = true;
  return true;
}

bool TransferState::take_field_line(std::string line) {
  // The parsed field is dropped: this only makes a bad line fail on arrival, and lets
  // add_field_line parse it again without a check.
  if (auto field = parse_field(line); !field) {
    head_failure_ = xstd::Error::format("Body error, {}", field.error().message());
    return false;
  }
  field_line_ = std::move(line);
  return true;
}

void TransferState::add_field_line() {
  if (field_line_.empty()) return;
  // It was checked when it was taken.
  auto field = parse_field(std::exchange(field_line_, {}));
  head_.headers.append(std::move(field->first), std::move(field->second));
}

bool TransferState::on_header_line(std::string_view line) {
  std::optional<Waker> to_wake;
  {
    std::lock_guard guard(lock_);
    // Trailer fields after the body are not part of the head.
    if (head_complete_ || head_failure_) return !head_failure_;
    // Must be read before trim removes the leading white space.
    const bool goes_on = line.starts_with(' ') || line.starts_with('\t');
    line = trim(line);
    if (!goes_on && line.starts_with("HTTP/")) {
      if (!parse_status_line(line)) {
        head_failure_ = xstd::Error("Body error, invalid HTTP status line");
        return false;
      }
      return true;
    }
    if (!status_seen_) return true;
    if (goes_on) {
      // White space before the first field, or a blank continuation, adds nothing.
      if (field_line_.empty() || line.empty()) return true;
      // "X-A: one" followed by "  two" is kept as "X-A: one two", and the joined line is checked
      // afresh.
      return take_field_line(fmt::format("{} {}", field_line_, line));
    }
    // This line is no continuation, so the held field is finished. The empty line passes here too,
    // which adds the last field before the head completes.
    add_field_line();
    // A skipped line leaves nothing held back, so its continuations are dropped as well.
    if (!line.empty()) return line.contains(':') ? take_field_line(std::string(line)) : true;
    // The empty line: an interim 1xx head is dropped, a final head is done.
    if (head_.status < 200) {
      status_seen_ = false;
      return true;
    }
    head_complete_ = true;
    to_wake = std::exchange(head_waiter_, std::nullopt);
  }
  wake(std::move(to_wake));
  return true;
}

bool TransferState::on_body(std::string_view bytes) {
  std::optional<Waker> to_wake;
  {
    std::lock_guard guard(lock_);
    // Tested before appending, so a chunk is taken whole or not at all: with 262143 bytes unread,
    // one more still fits, however long. libcurl delivers a refused chunk again after the pause.
    if (buffer_.size() - consumed_ >= kPauseAt) {
      receive_paused_ = true;
      return false;
    }
    // Erasing only once half has been read keeps the bytes moved in proportion to the bytes read,
    // instead of shifting the buffer on every chunk.
    if (consumed_ > 0 && consumed_ >= buffer_.size() / 2) {
      buffer_.erase(0, consumed_);
      consumed_ = 0;
    }
    buffer_.append(bytes);
    to_wake = std::exchange(body_waiter_, std::nullopt);
  }
  wake(std::move(to_wake));
  return true;
}

void TransferState::on_done(std::optional<std::string> failure) {
  std::optional<Waker> head_waiter;
  std::optional<Waker> body_waiter;
  {
    std::lock_guard guard(lock_);
    done_ = true;
    failure_ = std::move(failure);
    head_waiter = std::exchange(head_waiter_, std::nullopt);
    body_waiter = std::exchange(body_waiter_, std::nullopt);
  }
  wake(std::move(head_waiter));
  wake(std::move(body_waiter));
}

std::optional<xstd::Result<TransferState::Head>> TransferState::poll_head(const Waker& waker) {
  std::optional<Waker> replaced;  // released after the lock
  std::lock_guard guard(lock_);
  // Comes before done_, so a bad header line is reported by its own text rather than by libcurl's
  // for the stopped transfer.
  if (head_failure_) return std::unexpected(*head_failure_);
  if (head_complete_) {
    // Moved out, so the head is to be taken only once.
    return std::move(head_);
  }
  if (done_) {
    return std::unexpected(xstd::Error::format("Request error, {}", failure_.value_or("the reply ended before its head")));
  }
  // Kept under the same lock that found no head, so its completion cannot slip in between
  // unnoticed.
  replaced = zuda::future::keep_waker(head_waiter_, waker);
  return std::nullopt;
}

TransferState::BodyPoll TransferState::poll_body(const Waker& waker, std::span<char> into) {
  std::optional<Waker> replaced;  // released after the lock
  std::lock_guard guard(lock_);
  const std::size_t available = buffer_.size() - consumed_;
  // An empty span may point nowhere, which memcpy must never see.
  if (into.empty()) return {xstd::Result<std::size_t>(0), false};
  // Buffered bytes go first: a reader gets all that arrived before it sees the end or the failure.
  if (available > 0) {
    const std::size_t count = std::min(available, into.size());
    std::memcpy(into.data(), buffer_.data() + consumed_, count);
    consumed_ += count;
    // With 262144 bytes unread and reads of 4096, this first holds at 61440 left, on the 49th
    // read. Clearing the flag makes the reader ask once per pause.
    const bool resume = receive_paused_ && buffer_.size() - consumed_ < kResumeBelow;
    if (resume) receive_paused_ = false;
    return {xstd::Result<std::size_t>(count), resume};
  }
  if (done_) {
    if (failure_) return {xstd::Result<std::size_t>(std::unexpected(xstd::Error(*failure_))), false};
    return {xstd::Result<std::size_t>(0), false};
  }
  replaced = zuda::future::keep_waker(body_waiter_, waker);
  return {std::nullopt, false};
}

bool TransferState::finished() const {
  std::lock_guard guard(lock_);
  return done_ && buffer_.size() == consumed_;
}

bool TransferState::head_complete() const {
  std::lock_guard guard(lock_);
  return head_complete_;
}

}  // namespace stream_http_client
