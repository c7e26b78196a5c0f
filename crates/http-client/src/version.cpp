/*
 * Turns a protocol version into its text form, with a minor number even for HTTP/2 and HTTP/3.
 */
#include "http_client/version.h"

namespace http_client {

std::string_view to_string(Version version) {
  switch (version) {
    case Version::Http09: return "HTTP/0.9";
    case Version::Http10: return "HTTP/1.0";
    case Version::Http11: return "HTTP/1.1";
    case Version::Http2: return "HTTP/2.0";
    case Version::Http3: return "HTTP/3.0";
  }
  // Reached only by a value outside the listed enumerators.
  return "HTTP/1.1";
}

}  // namespace http_client
