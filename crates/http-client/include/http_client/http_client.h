#pragma once

// HttpClient: the one object every network exchange of the program goes
// through. The application holds the current client as a
// std::shared_ptr<HttpClient>; long-lived users keep their own copy.
//
// Implementations supply type_name, user_agent, send and proxy; get,
// post_json and request are written once here in terms of send.
//
// Rules:
// - A client is shared by every thread and holds no mutable state; all of its
//   operations may be called from any thread.
// - send consumes the request and returns a lazy future that owns everything
//   it needs: it may be awaited on any executor and may outlive the client.
// - Any HTTP status is a response; only transport, task and conversion
//   failures are errors.
// - A request that cannot be built (an unparsable URI, an invalid header)
//   sends nothing: the future yields the builder's error at its first poll.

#include <optional>
#include <string_view>

#include "http_client/async_body.h"
#include "http_client/header_map.h"
#include "http_client/request.h"
#include "http_client/response.h"
#include "http_client/uri.h"
#include "xstd/error.h"
#include "zuda/future/future.h"

namespace http_client {

using ResponseFuture = zuda::future::Future<xstd::Result<Response>>;

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // The implementation's full type path.
  virtual std::string_view type_name() const = 0;
  // The user agent the client announces, when it is configured with one.
  virtual std::optional<HeaderValue> user_agent() const = 0;
  virtual ResponseFuture send(Request request) const = 0;
  // The proxy the client is configured with, if any.
  virtual std::optional<Uri> proxy() const = 0;

  // GET of `uri` with `body` (callers pass an empty one), following redirects
  // when `follow_redirects` holds and returning a 3xx reply as it is otherwise.
  ResponseFuture get(std::string_view uri, AsyncBody body, bool follow_redirects) const;
  // POST of `body` with the one field "Content-Type: application/json", under
  // the client's default redirect rule.
  ResponseFuture post_json(std::string_view uri, AsyncBody body) const;
  // The same as send.
  ResponseFuture request(Request request) const { return send(std::move(request)); }

 protected:
  HttpClient() = default;
  HttpClient(const HttpClient&) = default;
  HttpClient& operator=(const HttpClient&) = default;
};

// A future that yields `error` at its first poll, for a request that fails
// before anything is sent.
ResponseFuture failed_response(xstd::Error error);

}  // namespace http_client
