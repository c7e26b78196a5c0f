/*
 * Reads a request body straight off the connection's stream, after httplib has parsed the head.
 * The head decides the framing: chunked, a counted length, or no body. Each path consumes exactly
 * the bytes of its body, so that the next request on a kept-alive connection starts at its own
 * head. A false result leaves the stream at an unknown position, and the connection cannot be
 * reused.
 */
#include "request_body.h"

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace http_client::testing {
namespace {

// Long enough for any chunk-size line or trailer a client sends.
constexpr std::size_t kLongestLine = 8 * 1024;

bool read_exactly(httplib::Stream& stream, std::size_t count, std::string& into) {
  // Appends, so successive chunks join into one body. After a failure the unread tail is still
  // zero-filled, so the caller must not use the result.
  const std::size_t start = into.size();
  into.resize(start + count);
  for (std::size_t done = 0; done < count;) {
    // A read may return fewer bytes than asked for; zero or less means the stream has ended or
    // failed.
    const ssize_t got = stream.read(into.data() + start + done, count - done);
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// One line without its "\r\n" (or bare "\n").
std::optional<std::string> read_line(httplib::Stream& stream) {
  std::string line;
  for (char byte = 0; line.size() < kLongestLine;) {
    // Reading single bytes keeps whatever follows the newline in the stream for the next read.
    if (stream.read(&byte, 1) != 1) return std::nullopt;
    if (byte == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    line.push_back(byte);
  }
  return std::nullopt;
}

template <typename Number>
std::optional<Number> parse_number(std::string_view text, int base) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be a number that fits: in base 16 "1A" gives 26, while "", "1Ag" and an
  // overflowing value give nothing.
  if (error != std::errc{} || end == text.data() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "5;x=1\r\nhello\r\n0\r\n\r\n" adds "hello" to the body and 5 to body_chunks; the chunk of size
// zero is not recorded.
bool read_chunked(httplib::Stream& stream, RecordedRequest& request) {
  for (;;) {
    const auto line = read_line(stream);
    if (!line) return false;
    std::string_view size_text = *line;
    size_text = size_text.substr(0, size_text.find(';'));  // chunk extensions are ignored
    while (!size_text.empty() && (size_text.back() == ' ' || size_text.back() == '\t')) size_text.remove_suffix(1);
    const auto size = parse_number<std::size_t>(size_text, 16);
    if (!size) return false;
    if (*size == 0) break;
    if (!read_exactly(stream, *size, request.body)) return false;
    request.body_chunks.push_back(*size);
    const auto end_of_chunk = read_line(stream);
    // Anything between the data and its line end means the announced size was wrong.
    if (!end_of_chunk || !end_of_chunk->empty()) return false;
  }
  // Trailer fields, up to the empty line.
  for (;;) {
    const auto trailer = read_line(stream);
    if (!trailer) return false;
    if (trailer->empty()) return true;
  }
}

}  // namespace

bool read_request_body(httplib::Stream& stream, const httplib::Request& head, RecordedRequest& request) {
  // Chunked framing wins over a Content-Length sent with it.
  if (head.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos) {
    return read_chunked(stream, request);
  }
  if (!head.has_header("Content-Length")) return true;
  const auto length = parse_number<std::size_t>(head.get_header_value("Content-Length"), 10);
  return length && read_exactly(stream, *length, request.body);
}

}  // namespace http_client::testing
