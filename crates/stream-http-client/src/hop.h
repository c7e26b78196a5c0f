#pragma once

// One hop of an exchange: what a single transfer sends. A request is its
// first hop; each redirect that is followed makes the next one.

#include <cstdint>
#include <variant>

#include "http_client/bytes.h"
#include "http_client/header_map.h"
#include "http_client/method.h"
#include "target.h"
#include "xstd/error.h"

namespace stream_http_client {

struct Hop {
  // The body goes with the first hop as a reader; a redirect can't send it again.
  struct Streamed {};
  using Body = std::variant<std::monostate, http_client::Bytes, Streamed>;

  http_client::Method method;
  Target target;
  http_client::HeaderMap headers;
  Body body;
};

// 301, 302, 303, 307 and 308: the statuses whose Location a client follows.
bool is_followed_redirect(std::uint16_t status);

// The hop a redirect of `status` to `next` leads to:
// - 303 turns any method but HEAD into a GET, and 301 and 302 turn a POST
//   into a GET; such a GET goes without the body and its content fields;
// - 307 and 308 repeat the method and the body (a streamed body can't be
//   repeated: that fails);
// - a hop to another origin (scheme, host or port) goes without the fields
//   that carry credentials and those marked sensitive.
xstd::Result<Hop> redirected(Hop hop, std::uint16_t status, Target next);

}  // namespace stream_http_client
