#include "http_client/async_body.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "xlog/fatal.h"

namespace http_client {

AsyncBody::AsyncBody(Reader reader) : form_(std::move(reader)) {
  if (!std::get<Reader>(form_)) xlog::fatal("an AsyncBody reader must not be null");
}

ReadPoll AsyncBody::poll_read(const zuda::future::Waker& waker, std::span<char> into) {
  if (auto* buffer = std::get_if<Buffer>(&form_)) {
    const std::string_view rest = buffer->bytes.view().substr(std::min(buffer->position, buffer->bytes.size()));
    const std::size_t count = std::min(rest.size(), into.size());
    // An empty span or string may point nowhere, which memcpy must never see.
    if (count == 0) return xstd::Result<std::size_t>(0);
    std::memcpy(into.data(), rest.data(), count);
    buffer->position += count;
    return xstd::Result<std::size_t>(count);
  }
  if (auto* reader = std::get_if<Reader>(&form_)) return (*reader)->poll_read(waker, into);
  return xstd::Result<std::size_t>(0);
}

zuda::future::Future<xstd::Result<std::string>> read_to_end(AsyncBody body) {
  std::string bytes;
  std::array<char, 16 * 1024> buffer;
  for (;;) {
    auto count = co_await body.read(buffer);
    if (!count) co_return std::unexpected(std::move(count.error()));
    if (*count == 0) co_return bytes;
    bytes.append(buffer.data(), *count);
  }
}

}  // namespace http_client
