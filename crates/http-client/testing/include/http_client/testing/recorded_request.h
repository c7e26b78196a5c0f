#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http_client/testing/header.h"

namespace http_client::testing {

// One request as the test server received it, body included.
struct RecordedRequest {
  std::string method;
  // The request target as sent: path and query, e.g. "/v1/models?limit=2".
  std::string target;
  // The header fields the client sent (the parser keeps them sorted by name).
  std::vector<Header> headers;
  std::string body;
  // Sizes of the transfer chunks of a chunked upload, in arrival order; empty
  // when the body came with a Content-Length or there was none.
  std::vector<std::size_t> body_chunks;
  // The connection that carried it: 1 for the first connection the server
  // accepted, 2 for the next, and so on.
  std::uint64_t connection = 0;

  // The target without its query.
  std::string_view path() const;
  // The first value of a header, looked up without regard to case.
  std::optional<std::string_view> header(std::string_view name) const;
  std::size_t header_count(std::string_view name) const;
};

}  // namespace http_client::testing
