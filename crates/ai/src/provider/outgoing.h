#pragma once

// The requests the exchanges send, built one way: the header fields in the
// order each provider lists them, keys marked secret (never logged, dropped
// on a redirect to another origin), and the first failure of any step (a URL
// that does not parse, a key holding a line break) as the result, before
// anything is sent. send_built then sends what was built and awaits the
// reply's head; reading the status and the body is each exchange's own.
//
//   auto request = outgoing::build(Method::POST, url, {outgoing::json(), outgoing::bearer(key)}, std::move(body));
//   auto reply = co_await outgoing::send_built(client, std::move(request));   // any status

#include <chrono>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http_client/async_body.h"
#include "http_client/http_client.h"
#include "http_client/method.h"
#include "http_client/request.h"
#include "http_client/response.h"
#include "http_client/timeouts.h"
#include "xstd/error.h"
#include "zuda/future/future.h"

namespace ai::provider::outgoing {

struct Field {
  std::string_view name;
  std::string value;
  bool secret = false;
};

// "Content-Type": "application/json".
Field json();
// "Authorization": "Bearer " + key, secret.
Field bearer(std::string_view key);
// `name`: key itself, secret.
Field key(std::string_view name, std::string_view key);

// A total no exchange reaches (a century): replaces the client's own total.
inline constexpr std::chrono::milliseconds kNoTotalLimit = std::chrono::hours(24 * 365 * 100);

// Streamed replies may go on as long as the model writes: no total limit,
// only a limit on silence between bytes and on opening the connection. A
// reply that falls silent that long is cut with a timeout error.
inline constexpr http_client::Timeouts kStreamTimeouts{
    .connect = std::chrono::seconds(30),
    .idle = std::chrono::seconds(300),
    .total = kNoTotalLimit,
};

// The URL of `path` (which starts with "/") at `api_base`. The base's
// trailing slashes are dropped first: a base typed as browsers show it,
// "http://host:1234/", must not send requests to "//path".
std::string url(std::string_view api_base, std::string_view path);

// `method` of `url` with `fields` in order and `body`; `timeouts` replace the
// client's total timeout when given.
xstd::Result<http_client::Request> build(const http_client::Method& method, std::string_view url,
                                         std::initializer_list<Field> fields, http_client::AsyncBody body,
                                         std::optional<http_client::Timeouts> timeouts = std::nullopt);

// Sends `request` through `client` and awaits the reply's head: the reply,
// whatever its status, or the builder's failure (nothing sent) or the
// transport's error, passed on as they are.
zuda::future::Future<xstd::Result<http_client::Response>> send_built(std::shared_ptr<http_client::HttpClient> client,
                                                                     xstd::Result<http_client::Request> request);

}  // namespace ai::provider::outgoing
