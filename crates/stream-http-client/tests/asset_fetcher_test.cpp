/*
 * Checks that an asset fetcher built on the HTTP client returns status, reason and size-limited
 * body, and sends from a thread that has an async runtime. A local test server supplies the
 * replies, and a helper coroutine flattens each fetch into one string, so a single comparison
 * covers all three ways a fetch can end. One test drives the fetcher directly. The other goes
 * through the application object with a counting client in place of the real one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "http_client/app_client.h"
#include "http_client/asset_fetcher.h"
#include "http_client/testing/test_server.h"
#include "support.h"
#include "xruntime/testing/loop_app.h"

namespace stream_http_client::tests {
namespace {

using http_client::testing::Reply;
using http_client::testing::TestServer;

// "<status> <reason>: <body>" or "<status> <reason> failed: <error>", or the
// fetch's own failure.
Future<std::string> fetched(std::shared_ptr<zuda::asset::HttpFetcher> fetcher, std::string url) {
  // The limit is 20 << 20 = 20971520 bytes, the number that the error text for the oversized reply
  // repeats.
  auto response = co_await fetcher->get(std::move(url), 20u << 20);
  if (!response) co_return "failed: " + response.error().message();
  const std::string head = std::to_string(response->status) + " " + response->reason;
  // A body failure is separate from a request failure: the status and reason have already arrived
  // and are still reported.
  if (!response->body) co_return head + " failed: " + response->body.error().message();
  co_return head + ": " + std::string(response->body->begin(), response->body->end());
}

// A StreamHttpClient that counts the requests sent from a thread of no async runtime.
class RuntimeCheckingClient final : public http_client::HttpClient {
 public:
  std::string_view type_name() const override { return inner_.type_name(); }
  std::optional<http_client::HeaderValue> user_agent() const override { return inner_.user_agent(); }
  std::optional<http_client::Uri> proxy() const override { return inner_.proxy(); }
  http_client::ResponseFuture send(http_client::Request request) const override {
    if (!xruntime::Handle::try_current()) ++sent_off_runtime;
    return inner_.send(std::move(request));
  }

  // Mutable because send is const, and atomic because sends may come from other threads than the
  // one reading the count.
  mutable std::atomic<int> sent_off_runtime{0};

 private:
  StreamHttpClient inner_ = StreamHttpClient::new_from_timeout(30s);
};

TEST(HttpAssetFetcher, StatusReasonAndBodyAndTheBodyLimit) {
  TestServer server;
  server.route("GET", "/cat.png", Reply::text(200, "meow"));
  // 30 MiB, so the body passes the 20 MiB limit although the status is still 200.
  server.route("GET", "/huge.png", Reply::text(200, std::string(30u << 20, 'x')));
  Harness harness;
  const auto fetcher = std::make_shared<http_client::HttpAssetFetcher>(
      std::make_shared<StreamHttpClient>(StreamHttpClient::new_from_timeout(30s)), harness.runtime.handle());

  EXPECT_EQ(harness.run(fetched(fetcher, server.url("/cat.png"))), "200 OK: meow");
  // Compares just the 14 characters of "404 Not Found:", leaving the server's wording of the body
  // open.
  EXPECT_EQ(harness.run(fetched(fetcher, server.url("/nothing.png"))).substr(0, 14), "404 Not Found:");
  EXPECT_EQ(harness.run(fetched(fetcher, server.url("/huge.png"))),
            "200 OK failed: the reply body is larger than 20971520 bytes");
}

// The framework awaits image fetches on its background pool, where no runtime
// runs: the application's fetcher still sends on the application's runtime.
TEST(HttpAssetFetcher, TheApplicationsFetcherSendsOnItsRuntimeWhenAwaitedInTheBackground) {
  TestServer server;
  server.route("GET", "/cat.png", Reply::text(200, "meow"));
  xruntime::testing::LoopApp f;
  const auto client = std::make_shared<RuntimeCheckingClient>();
  auto fetch = f.update([&](zuda::App& app) {
    // The client has to be installed before http_fetcher is asked for, since the fetch must go
    // through the counting client.
    http_client::init(app, client);
    return app.background_executor().spawn(
        fetched(app.http_fetcher(), server.url("/cat.png")));
  });
  EXPECT_EQ(f.wait(xruntime::testing::await_task(std::move(fetch))), "200 OK: meow");
  EXPECT_EQ(client->sent_off_runtime.load(), 0);
  // Shows that the request did go out, so a count of zero above cannot come from nothing having
  // been sent.
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace stream_http_client::tests
