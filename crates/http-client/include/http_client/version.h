#pragma once

// The HTTP version of a request or a reply.

#include <string_view>

namespace http_client {

enum class Version { Http09, Http10, Http11, Http2, Http3 };

// "HTTP/1.1", "HTTP/2.0", …
std::string_view to_string(Version version);

}  // namespace http_client
