#pragma once

// A request's own say on the redirects its client follows, stored in its
// extensions beside the RedirectPolicy. Before following a redirect the
// client asks it with the URL of the hop it is on and the URL it is sent to;
// a refusal ends the exchange with the check's error and nothing more is
// requested. A request without one follows whatever its policy allows.
//
//   auto request = Request::builder()
//                      .uri(url)
//                      .extension(RedirectCheck([](const Uri& from, const Uri& to) -> xstd::Result<void> {
//                        if (from.scheme() == "https" && to.scheme() != "https") return xstd::fail("…");
//                        return {};
//                      }))
//                      .body({});
//
// The check is called on whatever thread runs the exchange, one redirect at
// a time.

#include <functional>
#include <utility>

#include "http_client/uri.h"
#include "xstd/error.h"

namespace http_client {

class RedirectCheck {
 public:
  using Check = std::function<xstd::Result<void>(const Uri& from, const Uri& to)>;

  explicit RedirectCheck(Check check) : check_(std::move(check)) {}

  xstd::Result<void> operator()(const Uri& from, const Uri& to) const { return check_(from, to); }

 private:
  Check check_;
};

}  // namespace http_client
