/*
 * Serves a body's bytes through polling, whether they lie in memory or come from a reader, and
 * gathers a whole body into a string under a size limit. A buffer's position moves with each copy,
 * so the next poll continues there. read_to_end takes a read of 0 as the end.
 */
#include "http_client/async_body.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include <fmt/core.h>

#include "xlog/fatal.h"
#include "xstd/co_try.h"

namespace http_client {

AsyncBody::AsyncBody(Reader reader) : form_(std::move(reader)) {
  if (!std::get<Reader>(form_)) xlog::fatal("an AsyncBody reader must not be null");
}

ReadPoll AsyncBody::poll_read(const zuda::future::Waker& waker, std::span<char> into) {
  if (auto* buffer = std::get_if<Buffer>(&form_)) {
    // substr throws when its start lies past the end, so the position is capped at the size.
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

namespace {

std::string byte_size_text(std::uint64_t bytes) {
  struct Unit {
    std::uint64_t size;
    std::string_view name;
  };
  // Only a unit that divides the size exactly is used, so nothing is rounded: 3145728 gives "3
  // MiB", 1536 gives "1536 bytes".
  for (const Unit unit : {Unit{std::uint64_t{1} << 30, "GiB"}, Unit{1 << 20, "MiB"}, Unit{1 << 10, "KiB"}}) {
    if (bytes >= unit.size && bytes % unit.size == 0) return fmt::format("{} {}", bytes / unit.size, unit.name);
  }
  return fmt::format("{} bytes", bytes);
}

}  // namespace

std::string BodyLimit::exceeded() const { return fmt::format("{} is larger than {}", what, byte_size_text(bytes)); }

zuda::future::Future<xstd::Result<std::string>> read_to_end(AsyncBody body, BodyLimit limit) {
  std::string bytes;
  std::array<char, 16 * 1024> buffer;
  for (;;) {
    // One byte past the limit tells a body that goes on from one that ends there.
    const std::size_t room = limit.bytes - bytes.size();
    // With a limit of 10 and 10 bytes stored, room is 0 and one byte is requested. Failing when
    // count exceeds room keeps the subtraction above from wrapping.
    auto count = co_await body.read(std::span(buffer).first(room < buffer.size() ? room + 1 : buffer.size()));
    XCO_TRY(count);
    if (*count == 0) co_return bytes;
    if (*count > room) co_return xstd::fail(limit.exceeded());
    bytes.append(buffer.data(), *count);
  }
}

}  // namespace http_client
