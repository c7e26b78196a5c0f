/*
 * Checks clean_url against a table and runs compute_content_web_search_urls end to end against a
 * local HTTP server. The engine used for the searches has the server's loopback address as its
 * host but keeps search.test as its domain, the name that the redirect links in the canned results
 * page carry. A log capture around a search tells a quiet result from a failed request.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/xmessage_content/web_search.h"
#include "http_client/testing/test_server.h"
#include "stream_http_client/testing/harness.h"
#include "xlog/testing/log_capture.h"

namespace ai::xmessage_content {
namespace {

using http_client::testing::Reply;
using http_client::testing::TestServer;
using stream_http_client::testing::Harness;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const SearchEngine kEngine{.scheme = "https", .host = "html.search.test", .domain = "search.test"};

TEST(CleanUrl, Table) {
  struct Case {
    std::string_view label;
    std::string_view href;
    std::string_view cleaned;
  };
  const Case cases[] = {
      {"a redirect whose target holds an encoded & keeps its whole query",
       "//search.test/l/?uddg=https%3A%2F%2Fa.org%2Fq%3Fx%3D1%26y%3D2", "https://a.org/q?x=1&y=2"},
      {"the engine's tracking parameter is dropped", "//search.test/l/?uddg=https%3A%2F%2Fa.org%2F&rut=abc123",
       "https://a.org/"},
      {"a plain address keeps its query", "https://a.org/q?x=1&y=2", "https://a.org/q?x=1&y=2"},
      {"protocol-relative", "//x.org/a", "https://x.org/a"},
      {"root-relative", "/a", "https://search.test/a"},
      {"www", "www.a.com", "https://www.a.com"},
      {"a bare domain", "a.com", "a.com"},
      {"empty", "", ""},
      {"white space of any kind is trimmed", "\u00a0\t https://a.org/ \u2003\n", "https://a.org/"},
      {"an undecodable target keeps the trimmed text", " //search.test/l/?uddg=%FF%FE&rut=1 ",
       "https://search.test/l/?uddg=%FF%FE&rut=1"},
      {"another engine's redirect is only protocol-relative", "//other.test/l/?uddg=https%3A%2F%2Fa.org",
       "https://other.test/l/?uddg=https%3A%2F%2Fa.org"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clean_url(c.href, kEngine), c.cleaned) << c.label;
  }
}

class WebSearch : public ::testing::Test {
 protected:
  // The port comes from the running server, so this engine cannot be a constant like kEngine.
  SearchEngine engine() const {
    return SearchEngine{.scheme = "http", .host = "127.0.0.1:" + std::to_string(server.port()), .domain = "search.test"};
  }

  std::vector<std::string> search(std::string text, SearchEngine engine) {
    auto client = std::make_shared<stream_http_client::StreamHttpClient>(harness.client);
    std::vector<std::string> urls;
    for (const auto& url : harness.run(compute_content_web_search_urls(xstd::SharedString(std::move(text)), client, engine))) {
      urls.emplace_back(url);
    }
    return urls;
  }

  // Members are destroyed in reverse order, so the harness and its client go before the server
  // they talk to.
  TestServer server;
  Harness harness;
};

// The first link unwraps to an address on the engine's own domain and the second has no href, so
// both are passed over. The next three are usable in different forms: a redirect, a direct link
// with `result__a` among other classes, and a bare www address. The link to four.example is usable
// too but comes after the limit of three.
constexpr std::string_view kResultsPage = R"(<!DOCTYPE html><html><body>
  <div class="result"><a class="result__a" href="//search.test/l/?uddg=https%3A%2F%2Fsearch.test%2Fad&rut=1">ad</a></div>
  <div class="result"><a class="result__a">no link</a></div>
  <div class="result"><a class="result__a" href="//search.test/l/?uddg=https%3A%2F%2Fone.example%2Fa%3Fx%3D1%26y%3D2&rut=2">1</a></div>
  <div class="result"><a class="x result__a y" href="https://two.example/b">2</a></div>
  <div class="result"><a class="result__a" href="www.three.example">3</a></div>
  <div class="result"><a class="result__a" href="https://four.example/">4</a></div>
  <a class="result__snippet" href="https://snippet.example/">not a result link</a>
</body></html>)";

TEST_F(WebSearch, TakesTheFirstThreeUsableResultLinksInDocumentOrder) {
  server.route("GET", "/html", Reply::text(200, std::string(kResultsPage), "text/html"));
  xlog::testing::LogCapture capture;
  EXPECT_THAT(search("rust & c++ ~ é", engine()),
              ElementsAre("https://one.example/a?x=1&y=2", "https://two.example/b", "https://www.three.example"));
  ASSERT_EQ(server.request_count(), 1u);
  // A space is sent as %20, not as +, and a literal + as %2B; ~ stays as it is and é becomes its
  // two UTF-8 bytes, C3 A9.
  EXPECT_EQ(server.requests()[0].target, "/html?q=rust%20%26%20c%2B%2B%20~%20%C3%A9");
  EXPECT_THAT(capture.messages(xlog::Level::Error), IsEmpty());
}

TEST_F(WebSearch, AnErrorStatusIsStillReadAndAnythingButAResultsPageGivesNothing) {
  struct Case {
    std::string label;
    Reply reply;
    std::vector<std::string> urls;
  };
  // The JSON body has `result__a` only as a key, and the page without results has the class
  // `result`, which must not count as a match. The last body does hold a result link, yet nothing
  // is taken from it because the byte \xff is not valid UTF-8.
  const Case cases[] = {
      {"a 500 page with results", Reply::text(500, std::string(kResultsPage), "text/html"),
       {"https://one.example/a?x=1&y=2", "https://two.example/b", "https://www.three.example"}},
      {"a JSON body", Reply::json(200, R"({"result__a": "https://a.example/"})"), {}},
      {"a page without results", Reply::text(200, "<p class=result>nothing found</p>", "text/html"), {}},
      {"a body that is not UTF-8", Reply::text(200, "<a class=result__a href=https://a.example/>\xff</a>"), {}},
  };
  for (const auto& c : cases) {
    // The expectations rely on a later route for the same path taking the place of the earlier
    // one.
    server.route("GET", "/html", c.reply);
    EXPECT_EQ(search("query", engine()), c.urls) << c.label;
  }
}

TEST_F(WebSearch, AFailedRequestGivesNothingAndOneLoggedError) {
  SearchEngine gone = engine();
  {
    // This server lives only until the end of the block. Its port was just in use, so the number
    // is a real one, but the server is gone by the time the search connects.
    TestServer stopped;
    gone.host = "127.0.0.1:" + std::to_string(stopped.port());
  }
  xlog::testing::LogCapture capture;
  EXPECT_THAT(search("query", gone), IsEmpty());
  EXPECT_EQ(capture.messages(xlog::Level::Error).size(), 1u);
}

}  // namespace
}  // namespace ai::xmessage_content
