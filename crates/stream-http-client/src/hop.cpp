/*
 * Decides which replies are followed as redirects and turns the hop just made, taken by value,
 * into the next one: method and body first, then credentials, then target.
 */
#include "hop.h"

#include <array>
#include <string_view>

namespace stream_http_client {

using http_client::HeaderName;
using http_client::HeaderValue;
using http_client::Method;

bool is_followed_redirect(std::uint16_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

xstd::Result<Hop> redirected(Hop hop, std::uint16_t status, Target next) {
  // A 302 reply to a PUT keeps the method and body, while a 303 to the same PUT becomes a GET
  // without one.
  const bool becomes_get = status == 303 ? hop.method != Method::HEAD
                                         : (status == 301 || status == 302) && hop.method == Method::POST;
  if (becomes_get) {
    hop.method = Method::GET;
    hop.body = std::monostate{};
    static constexpr std::array<std::string_view, 4> kContentFields = {"Content-Type", "Content-Length",
                                                                       "Content-Encoding", "Transfer-Encoding"};
    for (const auto field : kContentFields) hop.headers.remove(field);
  } else if (std::holds_alternative<Hop::Streamed>(hop.body)) {
    return xstd::fail("a streamed request body cannot be sent again after a redirect");
  }

  // This has to come before the target is replaced below, because the old origin is known only
  // from it.
  if (hop.target.origin() != next.origin()) {
    hop.headers.remove_if([](const HeaderName& name, const HeaderValue& value) {
      return value.is_sensitive() || http_client::is_credential_header(name);
    });
  }
  hop.target = std::move(next);
  return hop;
}

}  // namespace stream_http_client
