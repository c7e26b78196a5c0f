#pragma once

#include <cstddef>
#include <string>

#include "http_client/async_body.h"
#include "http_client/header_map.h"
#include "http_client/http_client.h"
#include "stream_http_client/testing/harness.h"
#include "xstd/co_try.h"
#include "zuda/future/future.h"

namespace stream_http_client::tests {

using namespace std::chrono_literals;
using testing::Blocker;
using testing::Harness;
using xruntime::testing::join;
using zuda::future::Future;

// Bodies the tests read whole are never near this.
inline constexpr http_client::BodyLimit kWholeBody{std::size_t{1} << 30, "the reply"};

// A reply with its whole body read.
struct Whole {
  std::uint16_t status = 0;
  http_client::HeaderMap headers;
  xstd::Result<std::string> body = std::string();
};

inline Future<xstd::Result<Whole>> fetch(http_client::ResponseFuture sending) {
  auto response = co_await std::move(sending);
  XCO_TRY(response);
  Whole whole{.status = response->status, .headers = std::move(response->headers)};
  whole.body = co_await http_client::read_to_end(std::move(response->body), kWholeBody);
  co_return whole;
}

// Reads one chunk of at most `size` bytes.
inline Future<xstd::Result<std::string>> read_some(http_client::AsyncBody* body, std::size_t size) {
  std::string buffer(size, '\0');
  auto count = co_await body->read(buffer);
  XCO_TRY(count);
  buffer.resize(*count);
  co_return buffer;
}

}  // namespace stream_http_client::tests
