/*
 * Checks the convenience calls that HttpClient builds on top of send, and the client that refuses
 * every request. RecordingClient implements send by copying the request into a list and answering
 * 204, so a test can compare what get and post_json produced. Errors in building a request come
 * back through the returned future, and such a request never reaches send.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drive.h"
#include "http_client/http_client.h"
#include "http_client/noop_http_client.h"

namespace http_client {
namespace {

using testing::drive;

// Keeps what it was asked to send and answers 204.
class RecordingClient final : public HttpClient {
 public:
  struct Sent {
    std::string method;
    std::string uri;
    std::vector<std::pair<std::string, std::string>> headers;
    // Empty when the request carried no redirect rule, which is a different state from a stored
    // rule of never.
    std::optional<RedirectPolicy> redirect_policy;
    std::string body;
  };

  std::string_view type_name() const override { return "recording"; }
  std::optional<HeaderValue> user_agent() const override { return std::nullopt; }
  std::optional<Uri> proxy() const override { return std::nullopt; }

  // This is no coroutine itself: the request is recorded during the call, before the returned
  // future is polled. Only answer is a coroutine.
  ResponseFuture send(Request request) const override {
    Sent sent;
    sent.method = request.method.text();
    sent.uri = request.uri.text();
    for (const auto& [name, value] : request.headers) sent.headers.emplace_back(name.text(), value.text());
    // The rule is copied, because the pointer refers into the extensions of a request that ends
    // with this call.
    if (const auto* policy = request.extensions.get<RedirectPolicy>()) sent.redirect_policy = *policy;
    // The body is read to its end on a dispatcher of its own, so it must not wait on anything
    // outside. The limit is 1 MiB, far above the bodies used here.
    sent.body = drive(read_to_end(std::move(request.body), {1 << 20, "the request body"})).value();
    sent_->push_back(std::move(sent));
    return answer();
  }

  const std::vector<Sent>& sent() const { return *sent_; }

 private:
  static ResponseFuture answer() {
    Response response;
    response.status = 204;
    co_return response;
  }

  // send is const but has to append. The constness covers the pointer and not the vector it points
  // to, so no mutable member is needed.
  std::shared_ptr<std::vector<Sent>> sent_ = std::make_shared<std::vector<Sent>>();
};

// The flag becomes a stored rule in both cases: true gives always and false gives never, so false
// is not the same as leaving the rule out.
TEST(HttpClient, GetStoresTheRedirectRuleOfItsFlag) {
  RecordingClient client;
  ASSERT_TRUE(drive(client.get("https://example.com/a", {}, true)).has_value());
  ASSERT_TRUE(drive(client.get("https://example.com/b", {}, false)).has_value());
  ASSERT_EQ(client.sent().size(), 2u);
  EXPECT_EQ(client.sent()[0].method, "GET");
  EXPECT_EQ(client.sent()[0].redirect_policy, RedirectPolicy::always());
  EXPECT_EQ(client.sent()[1].redirect_policy, RedirectPolicy::never());
  EXPECT_TRUE(client.sent()[0].headers.empty());
}

TEST(HttpClient, PostJsonAddsExactlyOneContentTypeAndNoRedirectRule) {
  RecordingClient client;
  auto response = drive(client.post_json("https://example.com/v1/chat", std::string(R"({"a":1})")));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->status, 204);
  ASSERT_EQ(client.sent().size(), 1u);
  const auto& sent = client.sent()[0];
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.uri, "https://example.com/v1/chat");
  EXPECT_THAT(sent.headers, ::testing::ElementsAre(std::pair<std::string, std::string>("Content-Type",
                                                                                         "application/json")));
  // post_json takes no redirect flag and stores nothing, which leaves the choice to the client
  // that sends.
  EXPECT_EQ(sent.redirect_policy, std::nullopt);
  EXPECT_EQ(sent.body, R"({"a":1})");
}

TEST(HttpClient, UnparsableUriYieldsTheBuilderErrorAndSendsNothing) {
  RecordingClient client;
  auto get = drive(client.get("no scheme here", {}, true));
  auto post = drive(client.post_json("https://bad host/", std::string("{}")));
  ASSERT_FALSE(get.has_value());
  ASSERT_FALSE(post.has_value());
  EXPECT_EQ(get.error().message(), "invalid URI: no scheme");
  EXPECT_EQ(post.error().message(), "invalid URI: invalid host");
  // Both failures arose while the request was being built, so the recording client was never
  // called.
  EXPECT_TRUE(client.sent().empty());
}

TEST(NoopHttpClient, EveryOperationFailsWithTheSameText) {
  const std::shared_ptr<HttpClient> client = std::make_shared<NoopHttpClient>();
  EXPECT_EQ(client->type_name(), "http_client::noop_http_client::NoopHttpClient");
  EXPECT_EQ(client->user_agent(), std::nullopt);
  EXPECT_EQ(client->proxy(), std::nullopt);

  // The four ways to start a request are collected first and driven one by one, so each future has
  // to keep its own failure until it is polled.
  std::vector<ResponseFuture> futures;
  futures.push_back(client->get("https://example.com/", {}, true));
  futures.push_back(client->post_json("https://example.com/", std::string("{}")));
  futures.push_back(client->send(*Request::builder().uri("https://example.com/").body({})));
  futures.push_back(client->request(*Request::builder().body({})));
  for (auto& future : futures) {
    auto response = drive(std::move(future));
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().message(), "http client is not provided");
  }

  // An unusable URI is reported ahead of the missing client, because get builds the request before
  // it sends it.
  auto builder_first = drive(client->get("::", {}, false));
  ASSERT_FALSE(builder_first.has_value());
  EXPECT_EQ(builder_first.error().message(), "invalid URI: no scheme");
}

}  // namespace
}  // namespace http_client
