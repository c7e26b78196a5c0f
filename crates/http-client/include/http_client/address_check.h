#pragma once

// A request's say on the machines its client connects to, stored in its
// extensions. The client asks it with every address it is about to open a
// connection to - each address a name resolves to, on the first hop and on
// every redirect - after the name was resolved and before anything is sent,
// so a name that resolves to another address the next time cannot slip past.
// A refusal ends the exchange with "Request error, " and the check's text
// unless another address of the same name is allowed and answers.
//
//   auto request = Request::builder()
//                      .uri(url)
//                      .extension(AddressCheck([](const SocketAddress& to) -> xstd::Result<void> {
//                        if (to.ip.is_link_local()) return xstd::fail("refused {}", to.text());
//                        return {};
//                      }))
//                      .body({});
//
// A request with a check never shares a connection with another request: a
// connection opened for a request without a check, or with another check,
// was never asked about. With a proxy, the address checked is the proxy's.
//
// The check is called on whatever thread drives the client's connections,
// possibly for several requests at once: it must be safe to call from any
// thread.

#include <functional>
#include <utility>

#include "http_client/ip_address.h"
#include "xstd/error.h"

namespace http_client {

class AddressCheck {
 public:
  using Check = std::function<xstd::Result<void>(const SocketAddress& to)>;

  explicit AddressCheck(Check check) : check_(std::move(check)) {}

  xstd::Result<void> operator()(const SocketAddress& to) const { return check_(to); }

 private:
  Check check_;
};

}  // namespace http_client
