/*
 * Checks what a redirect does to a request and how request targets are parsed, resolved and
 * printed. The redirect tests build a hop that carries credentials, move it into `redirected` with
 * a status and a new target, and inspect the method, body and fields of the hop that comes back.
 * The target tests call `Target` directly. The helpers dereference parse results unchecked, so
 * they take only literals known to parse.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hop.h"

namespace stream_http_client {
namespace {

using http_client::Bytes;
using http_client::HeaderMap;
using http_client::HeaderName;
using http_client::HeaderValue;
using http_client::Method;
using ::testing::ElementsAre;

Target target(std::string_view url) { return *Target::parse(*http_client::Uri::parse(url)); }

// `secret` marks every value in the list as sensitive, so a mix of marked and plain fields needs a
// separate append afterwards.
HeaderMap fields(std::initializer_list<std::pair<std::string_view, std::string_view>> pairs, bool secret = false) {
  HeaderMap headers;
  for (const auto& [name, text] : pairs) {
    auto value = *HeaderValue::parse(text);
    value.set_sensitive(secret);
    headers.append(*HeaderName::parse(name), std::move(value));
  }
  return headers;
}

std::vector<std::string> names(const HeaderMap& headers) {
  std::vector<std::string> out;
  for (const auto& field : headers) out.emplace_back(field.first.text());
  return out;
}

// Four credential fields known by name with unmarked values, two plain fields, and one field
// marked sensitive: seven in all. The mix lets a test tell fields dropped by name from one dropped
// for its mark.
Hop post_with_credentials(std::string_view url) {
  auto headers = fields({{"Authorization", "Bearer sk"},
                         {"x-api-key", "k1"},
                         {"X-Goog-Api-Key", "k2"},
                         {"Cookie", "c=1"},
                         {"Content-Type", "application/json"},
                         {"anthropic-version", "2023-06-01"}});
  auto secret = *HeaderValue::parse("t");
  secret.set_sensitive(true);
  headers.append(*HeaderName::parse("X-Custom-Token"), std::move(secret));
  return Hop{.method = Method::POST, .target = target(url), .headers = std::move(headers), .body = Bytes("{}")};
}

TEST(Redirect, OnlyTheFiveRedirectStatusesAreFollowed) {
  for (const std::uint16_t status : {301, 302, 303, 307, 308}) EXPECT_TRUE(is_followed_redirect(status)) << status;
  for (const std::uint16_t status : {200, 300, 304, 305, 306, 399, 404}) EXPECT_FALSE(is_followed_redirect(status));
}

TEST(Redirect, MethodAndBodyFollowTheStatus) {
  struct Case {
    Method method;
    std::uint16_t status;
    Method next_method;
    bool keeps_body;
  };
  // The body is kept exactly where the method stays the same. POST with 302 becomes GET and loses
  // it, while PUT with 302 stays PUT and keeps it; 303 turns PUT into GET but leaves HEAD alone.
  const Case cases[] = {
      {Method::POST, 301, Method::GET, false}, {Method::POST, 302, Method::GET, false},
      {Method::POST, 303, Method::GET, false}, {Method::PUT, 303, Method::GET, false},
      {Method::HEAD, 303, Method::HEAD, true}, {Method::PUT, 302, Method::PUT, true},
      {Method::POST, 307, Method::POST, true}, {Method::POST, 308, Method::POST, true},
      {Method::GET, 301, Method::GET, true},
  };
  for (const auto& c : cases) {
    // Every case starts with a `Bytes` body, even GET and HEAD, so a dropped body shows up as
    // another alternative of the variant.
    Hop hop = post_with_credentials("https://api.example.com/v1");
    hop.method = c.method;
    auto next = redirected(std::move(hop), c.status, target("https://api.example.com/v2"));
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->method, c.next_method) << c.method.text() << " " << c.status;
    EXPECT_EQ(std::holds_alternative<Bytes>(next->body), c.keeps_body) << c.method.text() << " " << c.status;
    EXPECT_EQ(next->headers.contains("content-type"), c.keeps_body) << c.method.text() << " " << c.status;
    EXPECT_TRUE(next->headers.contains("authorization")) << "same origin keeps credentials";
  }
}

TEST(Redirect, AnotherOriginLosesCredentialAndSensitiveFields) {
  // Each differs from the original origin in one part only: the host, the scheme, then the port.
  const std::string_view other_origins[] = {"https://elsewhere.example.com/v1", "http://api.example.com/v1",
                                            "https://api.example.com:8443/v1"};
  for (const auto url : other_origins) {
    auto next = redirected(post_with_credentials("https://api.example.com/v1"), 307, target(url));
    ASSERT_TRUE(next.has_value());
    // `ElementsAre` also fixes the order and rules out extras: five of the seven fields go, and
    // the two left keep their order and spelling.
    EXPECT_THAT(names(next->headers), ElementsAre("Content-Type", "anthropic-version")) << url;
  }
  auto same = redirected(post_with_credentials("https://API.example.com/v1"), 307,
                         target("https://api.example.com:443/other"));
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(same->headers.size(), 7u) << "host case and the default port spelled out are the same origin";
}

TEST(Redirect, StreamedBodyCannotBeRepeated) {
  Hop hop = post_with_credentials("https://api.example.com/v1");
  hop.body = Hop::Streamed{};
  auto repeated = redirected(std::move(hop), 307, target("https://api.example.com/v2"));
  ASSERT_FALSE(repeated.has_value());
  EXPECT_EQ(repeated.error().message(), "a streamed request body cannot be sent again after a redirect");

  Hop dropped = post_with_credentials("https://api.example.com/v1");
  dropped.body = Hop::Streamed{};
  // A 302 turns the POST into a GET without a body, so there is nothing to send again and the
  // streamed body is no obstacle.
  EXPECT_TRUE(redirected(std::move(dropped), 302, target("https://api.example.com/v2")).has_value());
}

TEST(Target, RelativeLocationsResolveAgainstTheCurrentTarget) {
  // `loggable` writes out the default port and leaves out the query, which may hold a key. `list`
  // replaces only the last path segment, `models`.
  const Target base = target("https://api.example.com/v1/models?key=secret");
  EXPECT_EQ(base.follow("/v2/models")->loggable(), "https://api.example.com:443/v2/models");
  EXPECT_EQ(base.follow("list")->loggable(), "https://api.example.com:443/v1/list");
  EXPECT_EQ(base.follow("http://other.example.com:8080/x?y=1")->loggable(), "http://other.example.com:8080/x");
}

TEST(Target, RefusesWhatTheTransportCannotReach) {
  // Both are valid as a `Uri`, one without any authority and one with an empty host, so the
  // refusal comes from `Target::parse`.
  for (const auto url : {"/v1/models", "http:///v1/models"}) {
    auto parsed = Target::parse(*http_client::Uri::parse(url));
    ASSERT_FALSE(parsed.has_value()) << url;
    EXPECT_EQ(parsed.error().message(), "No host part in the URL");
  }
  EXPECT_FALSE(Target::parse(*http_client::Uri::parse("nosuchscheme://example.com/")).has_value());
}

}  // namespace
}  // namespace stream_http_client
