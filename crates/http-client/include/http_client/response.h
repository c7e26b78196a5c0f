#pragma once

// Response: what a server answered. Any status is a response, 4xx and 5xx
// included: callers read the status and decide. The body is usually a Reader
// whose bytes arrive while the caller reads them.

#include <cstdint>

#include "http_client/async_body.h"
#include "http_client/extensions.h"
#include "http_client/header_map.h"
#include "http_client/version.h"

namespace http_client {

struct Response {
  std::uint16_t status = 200;
  Version version = Version::Http11;
  HeaderMap headers;
  Extensions extensions;
  AsyncBody body;
};

}  // namespace http_client
