#pragma once

// Where one hop of an exchange goes: a URL held in libcurl's own parsed form,
// so the transfer and the resolution of a redirect's Location agree on it.

#include <string>
#include <string_view>

#include "curl_handles.h"
#include "http_client/uri.h"
#include "xstd/error.h"

namespace stream_http_client {

class Target {
 public:
  // Scheme, host and port, lower-case, the port spelled out even when it is
  // the scheme's default: two targets with equal origins may share secrets.
  struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
    friend bool operator==(const Origin&, const Origin&) = default;
  };

  // Fails with libcurl's text when it cannot use the URI: a relative one, one
  // without a host, an unsupported scheme.
  static xstd::Result<Target> parse(const http_client::Uri& uri);

  Target(const Target& other);
  Target& operator=(const Target& other);
  Target(Target&&) noexcept = default;
  Target& operator=(Target&&) noexcept = default;

  // The target a Location header leads to, resolved against this one.
  xstd::Result<Target> follow(std::string_view location) const;

  Origin origin() const;
  // The whole URL as libcurl spells it, for checks that need more than the
  // origin. It may hold secrets: never log it.
  xstd::Result<http_client::Uri> uri() const;
  // Scheme, host, port and path, for log lines: never the query.
  std::string loggable() const;

  CURLU* handle() const { return url_.get(); }

 private:
  explicit Target(curl::UrlHandle url) : url_(std::move(url)) {}
  static xstd::Result<Target> checked(curl::UrlHandle url);
  std::string part(CURLUPart which, unsigned flags = 0) const;

  curl::UrlHandle url_;
};

}  // namespace stream_http_client
