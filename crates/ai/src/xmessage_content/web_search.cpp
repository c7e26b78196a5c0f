/*
 * Turns a query into the links found on a search engine's HTML results page. The engine's settings
 * build the page address, the HTTP client fetches it, the shared body reader gives its text, and
 * the parsed page is walked in document order for result anchors. Each href is trimmed, unwrapped
 * from the engine's redirect and, where it lacks a scheme or host in a known form, completed. A
 * failed request gives an empty list, not an error.
 */
#include "ai/xmessage_content/web_search.h"

#include <utf8proc.h>

#include "xhtml/document.h"
#include "read_body.h"
#include "xlog/result_ext.h"
#include "xlog/xlog.h"
#include "xstd/truncate.h"
#include "xstd/percent_encoding.h"
#include "xstd/utf8.h"

namespace ai::xmessage_content {

namespace {

constexpr std::string_view kWebSearchLogTarget = "ai::xmessage_content::compute_content_web_search_urls";

bool is_white_space(std::int32_t c) {
  if ((c >= 0x09 && c <= 0x0D) || c == ' ' || c == 0x85) return true;
  // Also catches the -1 that stands for an invalid byte, so utf8proc is asked only about real code
  // points from 0x80 up.
  if (c < 0x80) return false;
  const auto category = utf8proc_category(c);
  return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP;
}

// The code point that starts at `at` and its length; invalid bytes are no
// white space.
std::pair<std::int32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
  utf8proc_int32_t c = -1;
  const auto size = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                     static_cast<utf8proc_ssize_t>(text.size() - at), &c);
  // The length of 1 for an invalid byte keeps the callers' loops moving.
  return size > 0 ? std::pair{c, static_cast<std::size_t>(size)} : std::pair{-1, std::size_t{1}};
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const auto [c, size] = code_point_at(text, start);
    if (!is_white_space(c)) break;
    start += size;
  }
  // The end of the last character that is not white space.
  std::size_t end = start;
  // In "a b " `end` becomes 1, then 3, and the last blank does not move it; a blank text leaves it
  // at `start`, which gives an empty view.
  for (std::size_t at = start; at < text.size();) {
    const auto [c, size] = code_point_at(text, at);
    at += size;
    if (!is_white_space(c)) end = at;
  }
  return text.substr(start, end - start);
}

}  // namespace

std::string SearchEngine::results_url(std::string_view query) const {
  return scheme + "://" + host + "/html?q=" + xstd::percent_encoding::encode(query);
}

std::string clean_url(std::string_view href, const SearchEngine& engine) {
  std::string url(trim_white_space(href));
  const std::string redirect = "//" + engine.domain + "/l/?uddg=";
  if (url.starts_with(redirect)) {
    std::string_view target = std::string_view(url).substr(redirect.size());
    target = target.substr(0, target.find('&'));
    // A target that does not decode to UTF-8 stays a redirect link, which holds the engine's
    // domain, so the search below drops it.
    if (std::string decoded = xstd::percent_encoding::decode(target); xstd::utf8::is_valid(decoded)) {
      url = std::move(decoded);
    }
  }
  if (url.empty()) return url;
  // This test must come before the next one, as such a link starts with a single slash too.
  if (url.starts_with("//")) {
    url.insert(0, "https:");
  } else if (url.starts_with('/')) {
    url.insert(0, engine.scheme + "://" + engine.domain);
  }
  if (!url.starts_with("http://") && !url.starts_with("https://") && url.starts_with("www.")) url.insert(0, "https://");
  return url;
}

zuda::future::Future<std::vector<xstd::SharedString>> compute_content_web_search_urls(
    xstd::SharedString text, std::shared_ptr<http_client::HttpClient> client, SearchEngine engine) {
  const std::string url = engine.results_url(text);
  XLOG_TRACE_T(kWebSearchLogTarget, "web search, url={}", xstd::log_preview(url));
  auto sent = co_await client->get(url, {}, true);
  auto reply = xlog::log_on_error(std::move(sent));
  if (!reply) co_return {};
  // The results page comes from the engine itself: it is read whole.
  const BodyText page = co_await read_body_text(std::move(reply->body), kWholeBody);

  std::vector<xstd::SharedString> urls;
  const auto document = xhtml::Document::parse(page.text);
  for (const xhtml::Node result : xhtml::elements_with_class(document.root(), "result__a")) {
    const auto href = result.attribute("href");
    if (!href) continue;
    std::string link = clean_url(*href, engine);
    // The whole string is searched, so a link that has the domain just in its path or query is
    // dropped as well.
    if (link.find(engine.domain) != std::string::npos) continue;
    XLOG_DEBUG_T(kWebSearchLogTarget, "web search, link={}", xstd::log_preview(link));
    urls.emplace_back(std::move(link));
    // Counted after the filters, so skipped links do not use up the limit.
    if (urls.size() == kMaxSearchResults) break;
  }
  co_return urls;
}

}  // namespace ai::xmessage_content
