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

TEST(HttpAssetFetcher, StatusReasonAndBodyAndTheBodyLimit) {
  TestServer server;
  server.route("GET", "/cat.png", Reply::text(200, "meow"));
  server.route("GET", "/huge.png", Reply::text(200, std::string(30u << 20, 'x')));
  Harness harness;
  http_client::HttpAssetFetcher fetcher(std::make_shared<StreamHttpClient>(StreamHttpClient::new_from_timeout(30s)));

  const auto cat = harness.run(fetcher.get(server.url("/cat.png"), 20u << 20));
  ASSERT_TRUE(cat) << cat.error().message();
  EXPECT_EQ(cat->status, 200);
  EXPECT_EQ(cat->reason, "OK");
  ASSERT_TRUE(cat->body);
  EXPECT_EQ(std::string(cat->body->begin(), cat->body->end()), "meow");

  const auto missing = harness.run(fetcher.get(server.url("/nothing.png"), 20u << 20));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->reason, "Not Found");

  const auto huge = harness.run(fetcher.get(server.url("/huge.png"), 20u << 20));
  ASSERT_TRUE(huge);
  ASSERT_FALSE(huge->body);
  EXPECT_EQ(huge->body.error().message(), "the reply body is larger than 20971520 bytes");
}

}  // namespace
}  // namespace stream_http_client::tests
