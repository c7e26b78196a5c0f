#pragma once

#include <cstddef>
#include <string>

#include "http_client/async_body.h"
#include "stream_http_client/testing/harness.h"
#include "zuda/future/future.h"

namespace stream_http_client::tests {

using namespace std::chrono_literals;
using testing::Blocker;
using testing::Harness;
using xruntime::testing::join;
using zuda::future::Future;

// Reads one chunk of at most `size` bytes.
inline Future<xstd::Result<std::string>> read_some(http_client::AsyncBody* body, std::size_t size) {
  std::string buffer(size, '\0');
  auto count = co_await body->read(buffer);
  if (!count) co_return std::unexpected(std::move(count).error());
  buffer.resize(*count);
  co_return buffer;
}

}  // namespace stream_http_client::tests
