/*
 * Builds GET and JSON POST requests through the request builder and passes each to the client's
 * own send. A builder error never reaches send; it comes back through the returned future, so
 * callers handle one failure path.
 */
#include "http_client/http_client.h"

#include "http_client/redirect_policy.h"

namespace http_client {

// Takes the error by value because a coroutine keeps its parameters in its frame, where a
// reference could dangle before the future is awaited.
ResponseFuture failed_response(xstd::Error error) { co_return std::unexpected(std::move(error)); }

ResponseFuture HttpClient::get(std::string_view uri, AsyncBody body, bool follow_redirects) const {
  auto request = Request::builder()
                     .uri(uri)
                     .with_redirect_policy(follow_redirects ? RedirectPolicy::always() : RedirectPolicy::never())
                     .body(std::move(body));
  if (!request) return failed_response(std::move(request.error()));
  return send(std::move(*request));
}

// Sets no redirect policy, unlike get, so the request carries none.
ResponseFuture HttpClient::post_json(std::string_view uri, AsyncBody body) const {
  auto request = Request::builder()
                     .uri(uri)
                     .method(Method::POST)
                     .header("Content-Type", "application/json")
                     .body(std::move(body));
  if (!request) return failed_response(std::move(request.error()));
  return send(std::move(*request));
}

}  // namespace http_client
