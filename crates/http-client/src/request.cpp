/*
 * Collects the pieces of a request in a chain of calls that ends with body, which yields either
 * the request or an error. Steps that parse text store their first failure in the builder instead
 * of returning it. Later method, uri, version and header steps then do nothing, so the caller
 * checks once, at the end, and sees the earliest error. Each step moves the builder into its
 * result, so the previous object must not be used again.
 */
#include "http_client/request.h"

namespace http_client {

RequestBuilder Request::builder() { return RequestBuilder(); }

RequestBuilder::RequestBuilder() = default;

RequestBuilder RequestBuilder::method(Method method) && {
  if (!error_) method_ = std::move(method);
  return std::move(*this);
}

RequestBuilder RequestBuilder::method(std::string_view method) && {
  if (error_) return std::move(*this);
  auto parsed = Method::parse(method);
  if (!parsed) error_ = std::move(parsed.error());
  else method_ = std::move(*parsed);
  return std::move(*this);
}

RequestBuilder RequestBuilder::uri(std::string_view uri) && {
  if (error_) return std::move(*this);
  auto parsed = Uri::parse(uri);
  if (!parsed) error_ = std::move(parsed.error());
  else uri_ = std::move(*parsed);
  return std::move(*this);
}

RequestBuilder RequestBuilder::version(Version version) && {
  if (!error_) version_ = version;
  return std::move(*this);
}

RequestBuilder RequestBuilder::header(std::string_view name, std::string_view value) && {
  return std::move(*this).add_header(name, value, false);
}

RequestBuilder RequestBuilder::secret_header(std::string_view name, std::string_view value) && {
  return std::move(*this).add_header(name, value, true);
}

// Both parts must parse before anything is appended, so a bad value never leaves a header behind.
RequestBuilder RequestBuilder::add_header(std::string_view name, std::string_view value, bool sensitive) && {
  if (error_) return std::move(*this);
  auto parsed_name = HeaderName::parse(name);
  if (!parsed_name) {
    error_ = std::move(parsed_name.error());
    return std::move(*this);
  }
  auto parsed_value = HeaderValue::parse(value);
  if (!parsed_value) {
    error_ = std::move(parsed_value.error());
    return std::move(*this);
  }
  // The flag has to be set before the value is moved into the headers on the next line.
  parsed_value->set_sensitive(sensitive);
  headers_.append(std::move(*parsed_name), std::move(*parsed_value));
  return std::move(*this);
}

RequestBuilder RequestBuilder::with_redirect_policy(RedirectPolicy policy) && {
  // The policy travels with the request as an extension; nothing here acts on it.
  return std::move(*this).extension(policy);
}

xstd::Result<Request> RequestBuilder::body(AsyncBody body) && {
  // This is where a stored error surfaces; the body passed in is then dropped with the call.
  if (error_) return std::unexpected(std::move(*error_));
  // Without a uri step the target is the root path. The dereference relies on "/" always parsing.
  Uri uri = uri_ ? std::move(*uri_) : *Uri::parse("/");
  return Request{
      .method = std::move(method_),
      .uri = std::move(uri),
      .version = version_,
      .headers = std::move(headers_),
      .extensions = std::move(extensions_),
      .body = std::move(body),
  };
}

}  // namespace http_client
