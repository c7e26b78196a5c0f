#pragma once

// A web search for a message's text, whose first results the conversation
// engine fetches and sends to the model with the message (for models without
// a search of their own).
//
// The search reads the HTML results page of a public search engine: a GET of
// "<scheme>://<host>/html?q=<text>" with the text percent-encoded (every byte
// but ASCII letters, digits and "-", ".", "_", "~" as "%XX"), redirects
// followed. The result links are the elements of class "result__a", in
// document order; each one's "href" goes through clean_url, a link that
// mentions the engine's domain anywhere is skipped, and the first three that
// remain are the result. The status is not examined.
//
//   auto urls = co_await compute_content_web_search_urls(text, client);
//
// Failures never reach the caller: a request that fails is logged as an
// error and gives no links; a read that fails keeps what was read; a body
// that is not UTF-8 text, or not a results page, gives no links.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "http_client/http_client.h"
#include "xstd/shared_string.h"
#include "zuda/future/future.h"

namespace ai::xmessage_content {

// Where the search goes. The program uses the defaults; tests point it at a
// local server.
struct SearchEngine {
  std::string scheme = "https";
  // The host that serves the HTML results page (with ":port" when needed).
  std::string host = "html.duckduckgo.com";
  // The engine's own domain: its redirect links ("//<domain>/l/?uddg=…"),
  // the base of root-relative links, and the links a search skips.
  std::string domain = "duckduckgo.com";

  // The results page for `query`.
  std::string results_url(std::string_view query) const;
};

inline constexpr std::size_t kMaxSearchResults = 3;

// One result link made into the address to fetch:
// 1. white space is trimmed from both ends;
// 2. the engine's redirect link "//<domain>/l/?uddg=<target>&<more>" becomes
//    its target: what follows "uddg=" up to the first "&" (the redirect's own
//    parameters) is percent-decoded; a target that does not decode to UTF-8
//    text leaves the trimmed link as it was;
// 3. "//…" gets "https:" in front, "/…" the engine's "<scheme>://<domain>";
// 4. then a link that starts with "www." gets "https://" in front.
// Anything else, the empty text included, stays as it is.
std::string clean_url(std::string_view href, const SearchEngine& engine = {});

zuda::future::Future<std::vector<xstd::SharedString>> compute_content_web_search_urls(
    xstd::SharedString text, std::shared_ptr<http_client::HttpClient> client, SearchEngine engine = {});

}  // namespace ai::xmessage_content
