/*
 * Checks how a request is assembled step by step. The builder takes the method, URI, version,
 * headers and extensions in a chain, and body ends it with either the finished Request or the
 * first error met. Because errors are kept until then, a caller has a single result to test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "http_client/request.h"

namespace http_client {
namespace {

TEST(RequestBuilder, BuildsTheHeadAndBody) {
  auto request = Request::builder()
                     .method("PATCH")
                     .uri("https://api.example.com/v1/x")
                     .version(Version::Http2)
                     .header("Accept", "text/event-stream")
                     .secret_header("Authorization", "Bearer sk-1")
                     .body(std::string("{}"));
  ASSERT_TRUE(request.has_value()) << request.error().message();
  EXPECT_EQ(request->method.text(), "PATCH");
  EXPECT_EQ(request->uri.text(), "https://api.example.com/v1/x");
  EXPECT_EQ(request->version, Version::Http2);
  // Only the header added through secret_header carries the sensitive mark; the one added through
  // header does not, whatever its name would suggest.
  EXPECT_FALSE(request->headers.get("accept")->is_sensitive());
  EXPECT_TRUE(request->headers.get("authorization")->is_sensitive());
  // Asserted first because std::get throws when the variant holds another form.
  ASSERT_TRUE(std::holds_alternative<AsyncBody::Buffer>(request->body.form()));
  EXPECT_EQ(std::get<AsyncBody::Buffer>(request->body.form()).bytes.view(), "{}");
}

TEST(RequestBuilder, DefaultsToGetOfTheRoot) {
  auto request = Request::builder().body({});
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->method, Method::GET);
  // Without a uri step the target is just "/", with no scheme or host, so this default passes
  // although the text "not a uri" is refused for lacking a scheme.
  EXPECT_EQ(request->uri.text(), "/");
  EXPECT_EQ(request->version, Version::Http11);
  EXPECT_TRUE(request->headers.empty());
  EXPECT_TRUE(std::holds_alternative<AsyncBody::Empty>(request->body.form()));
}

// In the first two cases a later step is invalid as well, so the message shows which error was
// kept: the header value fails before "::" is reached and hides the URI error.
TEST(RequestBuilder, KeepsTheFirstFailureAndIgnoresLaterSteps) {
  struct Case {
    RequestBuilder builder;
    std::string_view error;
  };
  Case cases[] = {
      {Request::builder().uri("not a uri").header("bad name", "x"), "invalid URI: no scheme"},
      {Request::builder().header("X-Ok", "a\r\nb").uri("::"), "invalid HTTP header value"},
      {Request::builder().method("GET POST").uri("/"), "invalid HTTP method"},
  };
  for (auto& c : cases) {
    // Adds one more valid step after the failure, which must neither clear nor replace the stored
    // error.
    auto request = std::move(c.builder).with_redirect_policy(RedirectPolicy::never()).body({});
    ASSERT_FALSE(request.has_value());
    EXPECT_EQ(request.error().message(), c.error);
  }
}

TEST(RequestBuilder, RedirectPolicyIsOneExtensionThatASecondStoreReplaces) {
  auto request = Request::builder()
                     .with_redirect_policy(RedirectPolicy::always())
                     .with_redirect_policy(RedirectPolicy::limit(3))
                     .body({});
  ASSERT_TRUE(request.has_value());
  const auto* policy = request->extensions.get<RedirectPolicy>();
  ASSERT_NE(policy, nullptr);
  EXPECT_EQ(*policy, RedirectPolicy::limit(3));
  EXPECT_EQ(policy->max(), 3u);
  // Extensions are looked up by type. One removal leaves them empty, which proves that the second
  // rule replaced the first and was not stored beside it.
  EXPECT_TRUE(request->extensions.remove<RedirectPolicy>());
  EXPECT_TRUE(request->extensions.empty());
}

}  // namespace
}  // namespace http_client
