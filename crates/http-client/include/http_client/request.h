#pragma once

// Request: what a client sends. The head (method, URI, version, header
// fields, typed extensions) and an AsyncBody, all owned; a request is
// move-only and may move between threads.
//
// Requests are made with a builder whose steps take and return it, keep the
// first failure (an unparsable URI, an invalid header) and report it when the
// body is attached:
//
//   auto request = Request::builder()
//                      .method(Method::POST)
//                      .uri(url)
//                      .header("Content-Type", "application/json")
//                      .secret_header("Authorization", "Bearer " + key)
//                      .with_redirect_policy(RedirectPolicy::never())
//                      .body(std::move(json));
//   if (!request) ... request.error() is the first failure ...

#include <optional>
#include <string_view>
#include <utility>

#include "http_client/async_body.h"
#include "http_client/extensions.h"
#include "http_client/header_map.h"
#include "http_client/method.h"
#include "http_client/redirect_policy.h"
#include "http_client/uri.h"
#include "http_client/version.h"
#include "xstd/error.h"

namespace http_client {

class RequestBuilder;

struct Request {
  Method method;
  Uri uri;
  // What the caller asks for; a client may choose otherwise.
  Version version = Version::Http11;
  HeaderMap headers;
  Extensions extensions;
  AsyncBody body;

  // GET of "/", version 1.1, no fields.
  static RequestBuilder builder();
};

class RequestBuilder {
 public:
  RequestBuilder();

  RequestBuilder method(Method method) &&;
  RequestBuilder method(std::string_view method) &&;
  RequestBuilder uri(std::string_view uri) &&;
  RequestBuilder version(Version version) &&;
  // Appends a field; earlier fields of the same name stay.
  RequestBuilder header(std::string_view name, std::string_view value) &&;
  // The same with the value marked sensitive (see header_map.h).
  RequestBuilder secret_header(std::string_view name, std::string_view value) &&;
  // Stores a typed extension, replacing one of the same type.
  template <typename T>
  RequestBuilder extension(T value) && {
    if (error_.has_value()) return std::move(*this);
    extensions_.insert(std::move(value));
    return std::move(*this);
  }
  // Stores the request's redirect rule.
  RequestBuilder with_redirect_policy(RedirectPolicy policy) &&;

  // The request with `body`, or the first failure of the steps before (the
  // body is dropped then).
  xstd::Result<Request> body(AsyncBody body) &&;

 private:
  RequestBuilder add_header(std::string_view name, std::string_view value, bool sensitive) &&;

  Method method_;
  std::optional<Uri> uri_;  // "/" when unset
  Version version_ = Version::Http11;
  HeaderMap headers_;
  Extensions extensions_;
  std::optional<xstd::Error> error_;
};

}  // namespace http_client
