#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "http_client/asset_fetcher.h"
#include "http_client/testing/test_server.h"
#include "support.h"

namespace stream_http_client::tests {
namespace {

using http_client::testing::Reply;
using http_client::testing::TestServer;

// "<status> <reason>: <body>" or "<status> <reason> failed: <error>", or the
// fetch's own failure.
Future<std::string> fetched(std::shared_ptr<http_client::HttpAssetFetcher> fetcher, std::string url) {
  auto response = co_await fetcher->get(std::move(url), 20u << 20);
  if (!response) co_return "failed: " + response.error().message();
  const std::string head = std::to_string(response->status) + " " + response->reason;
  if (!response->body) co_return head + " failed: " + response->body.error().message();
  co_return head + ": " + std::string(response->body->begin(), response->body->end());
}

TEST(HttpAssetFetcher, StatusReasonAndBodyAndTheBodyLimit) {
  TestServer server;
  server.route("GET", "/cat.png", Reply::text(200, "meow"));
  server.route("GET", "/huge.png", Reply::text(200, std::string(30u << 20, 'x')));
  Harness harness;
  const auto fetcher = std::make_shared<http_client::HttpAssetFetcher>(
      std::make_shared<StreamHttpClient>(StreamHttpClient::new_from_timeout(30s)));

  EXPECT_EQ(harness.run(fetched(fetcher, server.url("/cat.png"))), "200 OK: meow");
  EXPECT_EQ(harness.run(fetched(fetcher, server.url("/nothing.png"))).substr(0, 14), "404 Not Found:");
  EXPECT_EQ(harness.run(fetched(fetcher, server.url("/huge.png"))),
            "200 OK failed: the reply body is larger than 20971520 bytes");
}

}  // namespace
}  // namespace stream_http_client::tests
