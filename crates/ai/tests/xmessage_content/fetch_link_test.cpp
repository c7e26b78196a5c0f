/*
 * Checks which addresses a link may reach, how it becomes a request URL, and how its page is
 * fetched. The two table tests call check_link_address and link_request_url directly and need no
 * network. The FetchLink tests run fetch_link against servers on loopback addresses, which a typed
 * link may reach and a search result only if the address is passed as admitted. The servers'
 * connection counts show whether a refusal came before anything was sent.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ai/xmessage_content/fetch_link.h"
#include "http_client/testing/test_server.h"
#include "stream_http_client/testing/harness.h"
#include "xlog/testing/log_capture.h"

namespace ai::xmessage_content {
namespace {

using http_client::IpAddress;
using http_client::SocketAddress;
using http_client::testing::Reply;
using http_client::testing::TestServer;
using stream_http_client::testing::Harness;
using ::testing::HasSubstr;
using ::testing::SizeIs;

TEST(LinkAddress, DecisionTable) {
  struct Case {
    std::string_view address;
    LinkOrigin origin;
    bool allowed;
  };
  const Case cases[] = {
      {"127.0.0.1", LinkOrigin::SearchResult, false},
      {"10.0.0.1", LinkOrigin::SearchResult, false},
      {"169.254.169.254", LinkOrigin::SearchResult, false},
      {"::1", LinkOrigin::SearchResult, false},
      {"fd00::1", LinkOrigin::SearchResult, false},
      {"::ffff:192.168.1.1", LinkOrigin::SearchResult, false},
      {"224.0.0.1", LinkOrigin::SearchResult, false},
      {"0.0.0.0", LinkOrigin::SearchResult, false},
      {"93.184.215.14", LinkOrigin::SearchResult, true},
      {"2606:2800:21f:cb07::1", LinkOrigin::SearchResult, true},
      {"169.254.169.254", LinkOrigin::Typed, false},
      {"fe80::1", LinkOrigin::Typed, false},
      {"10.0.0.1", LinkOrigin::Typed, true},
      {"127.0.0.1", LinkOrigin::Typed, true},
      {"93.184.215.14", LinkOrigin::Typed, true},
  };
  for (const auto& c : cases) {
    const auto checked = check_link_address(*IpAddress::parse(c.address), c.origin);
    EXPECT_EQ(checked.has_value(), c.allowed) << c.address << (c.origin == LinkOrigin::Typed ? " typed" : " searched");
  }
  EXPECT_EQ(check_link_address(*IpAddress::parse("10.0.0.1"), LinkOrigin::SearchResult).error().message(),
            "10.0.0.1 is a private address, which search results may not reach");
}

// A link without a scheme gets https, and localhost:8080/x is read as host and port, not as a
// scheme named localhost. An existing escape is kept while a bare percent sign is escaped, so
// 100%25/50% becomes 100%25/50%25. The fragment is dropped, and a host outside ASCII turns into
// Punycode.
TEST(LinkAddress, RequestUrlTable) {
  struct Case {
    std::string_view link;
    std::optional<std::string_view> url;  // none: refused
  };
  const Case cases[] = {
      {"https://a.org/x?y=1", "https://a.org/x?y=1"},
      {"HTTP://A.org/x", "http://A.org/x"},
      {"example.com/x", "https://example.com/x"},
      {"localhost:8080/x", "https://localhost:8080/x"},
      {"https://bücher.de/ä b?q=\"1\"#top", "https://xn--bcher-kva.de/%C3%A4%20b?q=%221%22"},
      {"https://a.org/100%25/50%", "https://a.org/100%25/50%25"},
      {"https://user:pw@[::1]:8080/", "https://user:pw@[::1]:8080/"},
      {"ftp://a.org/x", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"mailto:a@b.org", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto url = link_request_url(c.link);
    // Fatal, so that below this line a present `url` means that c.url may be dereferenced too.
    ASSERT_EQ(url.has_value(), c.url.has_value()) << c.link;
    if (url) {
      EXPECT_EQ(*url, *c.url) << c.link;
    }
  }
}

// gtest builds a new fixture for each test, so routes and connection counts start afresh.
class FetchLink : public ::testing::Test {
 protected:
  // Runs fetch_link to its end on the harness. Nothing is admitted by default, so a search result
  // that points at the local server is refused unless the test names that server's address.
  xstd::Result<api::Link> fetch(std::string url, LinkOrigin origin, TestsOnlyAdmittedAddresses admitted = {}) {
    auto client = std::make_shared<stream_http_client::StreamHttpClient>(harness.client);
    return harness.run(fetch_link(client, xstd::SharedString(std::move(url)), origin, std::move(admitted)));
  }

  // Admission goes by host and port together, so the address is built from the server's actual
  // port.
  static SocketAddress address_of(const TestServer& server) {
    return SocketAddress{*IpAddress::parse(server.host()), static_cast<std::uint16_t>(server.port())};
  }

  TestServer server;
  Harness harness;
};

TEST_F(FetchLink, ThePageTextIsTheContentWhateverTheStatus) {
  server.route("GET", "/missing", Reply::text(404, "<h1>Not here</h1>", "text/html"));
  auto link = fetch(server.url("/missing"), LinkOrigin::Typed);
  ASSERT_TRUE(link.has_value()) << link.error().report();
  EXPECT_EQ(link->url, server.url("/missing"));
  EXPECT_EQ(link->content, "<h1>Not here</h1>");

  // Bytes that are no text give an empty content, and the fetch still succeeds.
  server.route("GET", "/binary", Reply::text(200, "\x89PNG\xff\xfe", "image/png"));
  link = fetch(server.url("/binary"), LinkOrigin::Typed);
  ASSERT_TRUE(link.has_value()) << link.error().report();
  EXPECT_EQ(link->content, "");
}

// The second server sits on another loopback address, so admitting the first does not cover it.
// That makes the redirect from /result a hop from an admitted address to one that is not.
TEST_F(FetchLink, ASearchResultReachesOnlyAdmittedLocalAddressesOnEveryHop) {
  TestServer elsewhere("127.0.0.2");
  elsewhere.route("GET", "/secret", Reply::text(200, "router admin page"));
  server.route("GET", "/result", Reply::redirect(elsewhere.url("/secret")));
  server.route("GET", "/page", Reply::text(200, "result page"));

  auto refused = fetch(server.url("/page"), LinkOrigin::SearchResult);
  ASSERT_FALSE(refused.has_value());
  EXPECT_THAT(refused.error().report(), HasSubstr("127.0.0.1 is a loopback address, which search results may not reach"));
  // Has to be checked before the admitted fetch below, which does connect to this server.
  EXPECT_EQ(server.connection_count(), 0u);

  auto admitted = fetch(server.url("/page"), LinkOrigin::SearchResult, {address_of(server)});
  ASSERT_TRUE(admitted.has_value()) << admitted.error().report();
  EXPECT_EQ(admitted->content, "result page");

  // The first hop is admitted and answers with the redirect; its target is then checked anew and
  // refused, although the link itself was allowed.
  auto redirected = fetch(server.url("/result"), LinkOrigin::SearchResult, {address_of(server)});
  ASSERT_FALSE(redirected.has_value());
  EXPECT_THAT(redirected.error().report(), HasSubstr("127.0.0.2 is a loopback address"));
  EXPECT_EQ(elsewhere.connection_count(), 0u) << "nothing was sent to the redirect's address";

  // The same redirect followed as a typed link arrives, so the refusal above comes from the origin
  // and not from the route.
  auto typed = fetch(server.url("/result"), LinkOrigin::Typed);
  ASSERT_TRUE(typed.has_value()) << "the user may reach this machine: " << typed.error().report();
  EXPECT_EQ(typed->content, "router admin page");
}

// The two chains stand on either side of the limit: ten redirects arrive at /end, eleven fail. A
// redirect to another scheme fails as well, and the report has to name that scheme.
TEST_F(FetchLink, FollowsAtMostTenRedirectsOfWebSchemes) {
  server.route("GET", "/end", Reply::text(200, "arrived"));
  server.route("GET", "/ftp", Reply::redirect("ftp://127.0.0.1/x"));
  EXPECT_TRUE(fetch(server.redirect_chain("/ten", 10, server.url("/end")), LinkOrigin::Typed).has_value());
  EXPECT_FALSE(fetch(server.redirect_chain("/eleven", 11, server.url("/end")), LinkOrigin::Typed).has_value());
  auto ftp = fetch(server.url("/ftp"), LinkOrigin::Typed);
  ASSERT_FALSE(ftp.has_value());
  EXPECT_THAT(ftp.error().report(), HasSubstr("ftp"));
}

TEST_F(FetchLink, ALongPageIsCutAtFiveMebibytesOnACharacterBoundary) {
  struct Case {
    std::string label;
    std::string body;
    std::size_t kept;
  };
  // One single byte in front puts each two-byte "é" at an odd offset. With the limit at 5242880,
  // the character that starts at byte 5242879 would have its second byte just past the cut, so it
  // is dropped whole and 5242879 bytes remain.
  std::string accented = "a";
  while (accented.size() < 2 * kMaxLinkBody) accented += "é";
  const Case cases[] = {
      {"ten mebibytes of ASCII", std::string(2 * kMaxLinkBody, 'x'), kMaxLinkBody},
      {"a cut through a two-byte character", accented, kMaxLinkBody - 1},
      {"exactly the limit", std::string(kMaxLinkBody, 'x'), kMaxLinkBody},
  };
  for (const auto& c : cases) {
    server.route("GET", "/long", Reply::text(200, c.body));
    // A new capture for each case keeps the warnings of one fetch out of the count of the next.
    xlog::testing::LogCapture capture;
    auto link = fetch(server.url("/long"), LinkOrigin::Typed);
    ASSERT_TRUE(link.has_value()) << c.label << ": " << link.error().report();
    EXPECT_EQ(std::string_view(link->content), std::string_view(c.body).substr(0, c.kept)) << c.label;
    // One warning if the page was cut, none otherwise. A body of exactly the limit counts as
    // complete.
    EXPECT_THAT(capture.messages(xlog::Level::Warn), SizeIs(c.body.size() > kMaxLinkBody ? 1 : 0)) << c.label;
  }
}

}  // namespace
}  // namespace ai::xmessage_content
