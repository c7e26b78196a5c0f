#pragma once

// StreamHttpClient: the program's HttpClient, over libcurl (HTTP/1.1, HTTP/2
// where the server offers it, TLS with the system's root certificates, the
// standard proxy environment variables).
//
// Each exchange runs as a task on the async runtime the caller runs in (or,
// from a thread outside any runtime, on a one-thread fallback runtime made
// once for the whole process). The returned future only waits for that
// task, so it can be awaited anywhere. The reply comes back as soon as its
// head has arrived; its body is a reader that yields the bytes as they come,
// so a server-sent event stream can be read line by line while it is being
// generated. A reader that does not keep up pauses the transfer; dropping the
// body stops the transfer and closes its connection.
//
// Rules:
// - Any status is a reply. Transport failures, the timeout and the redirect
//   limit are errors whose text is "Request error, " and libcurl's text (a
//   head field longer than libcurl takes: "the reply's headers are too
//   large"); a reply head that cannot be made into a Response is "Body
//   error, " and the reason. A failure while the body streams is the body
//   read's error.
// - The timeout covers the whole exchange: connecting, sending, every
//   redirect, waiting for the head and reading the body to its end. A
//   request's Timeouts may replace it and add a connect and an idle limit.
// - Redirects follow the request's RedirectPolicy: Never returns the 3xx
//   reply, Limit(n) follows n, Always follows 100; a request without one
//   follows 10. A request's RedirectCheck is asked before each redirect is
//   followed; its refusal is "Request error, " and the check's text. A
//   redirect to another origin drops the credential fields (Authorization,
//   Cookie, x-api-key, x-goog-api-key) and every field marked sensitive.
// - A request's AddressCheck is asked before each connection is opened, on
//   every hop; its refusal is "Request error, " and the check's text. Such a
//   request opens its own connections and shares none.
// - A request without a host fails before anything is sent.
// - libcurl is loaded (and initialised) by the first request, on the runtime
//   that runs it. When it cannot be loaded that request and every later one
//   fail with "Request error, " and the loader's text naming the library;
//   when it loads but cannot be initialised the program stops with "HTTP
//   client should be initialized".
// - Log lines name a request by scheme, host and path only.
//
// Copies share one connection pool; the client object holds no other state
// and may be used from any thread.

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "http_client/http_client.h"

namespace stream_http_client {

class ClientCore;

class StreamHttpClient final : public http_client::HttpClient {
 public:
  // Sent by every request that carries no User-Agent field of its own.
  static constexpr std::string_view kUserAgent =
      "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/136.0.0.0 Safari/537.36";

  // A client whose exchanges end with a timeout after `timeout`; start-up
  // passes 300 seconds. libcurl is loaded by the first request, not here.
  static StreamHttpClient new_from_timeout(std::chrono::milliseconds timeout);

  std::string_view type_name() const override { return "stream_http_client::stream_http_client::StreamHttpClient"; }
  // Neither is configured: proxies come from the environment, and the user
  // agent is kUserAgent unless a request names its own.
  std::optional<http_client::HeaderValue> user_agent() const override { return std::nullopt; }
  std::optional<http_client::Uri> proxy() const override { return std::nullopt; }
  http_client::ResponseFuture send(http_client::Request request) const override;

 private:
  explicit StreamHttpClient(std::shared_ptr<ClientCore> client) : client_(std::move(client)) {}

  std::shared_ptr<ClientCore> client_;
};

}  // namespace stream_http_client
