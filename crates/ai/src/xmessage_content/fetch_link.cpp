/*
 * Fetches the page behind a link and returns its text together with the link as it was given. The
 * link is first rewritten into a request URL: https is assumed where no scheme is named, the host
 * is put in ASCII, other bytes are escaped and the fragment is dropped. The request then carries a
 * redirect limit, a total timeout and an address check that depends on where the link came from.
 * The body is read up to a size limit, and a longer page is cut rather than refused.
 */
#include "ai/xmessage_content/fetch_link.h"

#include <idn2.h>

#include <algorithm>
#include <cctype>
#include <ranges>

#include <fmt/core.h>

#include "http_client/address_check.h"
#include "http_client/redirect_policy.h"
#include "http_client/request.h"
#include "http_client/timeouts.h"
#include "read_body.h"
#include "xlog/xlog.h"
#include "xstd/co_try.h"
#include "xstd/uri_chars.h"

namespace ai::xmessage_content {

namespace {

constexpr std::string_view kFetchLinkLogTarget = "ai::xmessage_content::fetch_link";

bool has_prefix_in_any_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::ranges::equal(text.substr(0, prefix.size()), prefix,
                            [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// `text` with every byte a URL cannot hold written as "%XX"; escapes already
// there stay as they are.
std::string escape(std::string_view text) {
  std::string escaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A "%" counts as an escape only with two hex digits after it, so "%20" does not become
    // "%2520".
    const bool escape_already = c == '%' && i + 2 < text.size() && xstd::uri_chars::is_hex_digit(text[i + 1]) &&
                                xstd::uri_chars::is_hex_digit(text[i + 2]);
    // What a URL's path and query keep as it is.
    if (xstd::uri_chars::is_query_char(c) || escape_already) {
      escaped += c;
    } else {
      escaped += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
  }
  return escaped;
}

// The scheme a link names before its ":", when it names one: "localhost:8080"
// and "example.com:443/x" name a port, not a scheme.
std::optional<std::string_view> scheme_of(std::string_view link) {
  if (link.empty() || !std::isalpha(static_cast<unsigned char>(link.front()))) return std::nullopt;
  const std::size_t colon = link.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view scheme = link.substr(0, colon);
  const bool scheme_chars = std::ranges::all_of(scheme, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
  // A colon further along is no scheme separator: in "example.com/a:b" the "/" before it rules a
  // scheme out.
  if (!scheme_chars) return std::nullopt;
  if (colon + 1 < link.size() && std::isdigit(static_cast<unsigned char>(link[colon + 1]))) return std::nullopt;
  return scheme;
}

// A host name in ASCII: one in another script in its IDNA form.
xstd::Result<std::string> ascii_host(std::string_view host) {
  if (std::ranges::all_of(host, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return std::string(host);
  // The library reads a C string, and a view need not end in a null byte.
  const std::string terminated(host);
  char* converted = nullptr;
  int code = idn2_to_ascii_8z(terminated.c_str(), &converted, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
  // The first attempt keeps letters such as "ß" distinct, where the transitional rules map it to
  // "ss"; those are used only when the first attempt fails.
  if (code != IDN2_OK) code = idn2_to_ascii_8z(terminated.c_str(), &converted, IDN2_NFC_INPUT | IDN2_TRANSITIONAL);
  if (code != IDN2_OK) return xstd::fail("the host name cannot be written in ASCII: {}", idn2_strerror(code));
  std::string ascii(converted);
  // The library allocated this buffer, so it is released with the library's own call once the text
  // is copied.
  idn2_free(converted);
  return ascii;
}

// What keeps a search result from `address`: the kind of address it is, or
// nothing for an address on the internet.
std::string_view local_kind(const http_client::IpAddress& address) {
  if (address.is_loopback()) return "loopback";
  if (address.is_private()) return "private";
  if (address.is_unique_local()) return "unique-local";
  if (address.is_multicast()) return "multicast";
  if (address.is_unspecified()) return "unspecified";
  return "";
}

// The link as log lines and errors name it: never its query.
std::string loggable(std::string_view url) {
  const auto uri = http_client::Uri::parse(url);
  // A URL that does not parse is not quoted, since its query could not be told apart.
  return uri ? uri->loggable() : std::string("a link");
}

http_client::AddressCheck link_address_check(LinkOrigin origin, TestsOnlyAdmittedAddresses tests_only_admitted) {
  return http_client::AddressCheck(
      [origin, admitted = std::move(tests_only_admitted)](const http_client::SocketAddress& to) -> xstd::Result<void> {
        // Compares the whole socket address and comes before the rules, so an admitted address
        // passes even where its kind would be refused.
        if (std::ranges::find(admitted, to) != admitted.end()) return {};
        return check_link_address(to.ip, origin);
      });
}

}  // namespace

xstd::Result<void> check_link_address(const http_client::IpAddress& address, LinkOrigin origin) {
  // Tested before the origin, so that it holds for typed links too. Typed links may reach the
  // other local kinds, such as loopback; any other origin may not.
  if (address.is_link_local()) return xstd::fail("{} is a link-local address, which no link may reach", address.text());
  if (origin == LinkOrigin::Typed) return {};
  const std::string_view kind = local_kind(address);
  if (kind.empty()) return {};
  return xstd::fail("{} is a {} address, which search results may not reach", address.text(), kind);
}

xstd::Result<std::string> link_request_url(std::string_view link) {
  std::string scheme = "https";
  std::string_view rest = link;
  // These two must be tested before scheme_of, because any scheme that it finds is refused.
  if (has_prefix_in_any_case(link, "http://") || has_prefix_in_any_case(link, "https://")) {
    const std::size_t separator = link.find("://");
    scheme = std::string(link.substr(0, separator));
    std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    rest = link.substr(separator + 3);
  } else if (const auto named = scheme_of(link)) {
    return xstd::fail("only http and https links are fetched, not \"{}\"", *named);
  }

  // With no such character the search gives npos, which the minimum turns into the full length,
  // leaving the tail empty.
  const std::size_t authority_end = std::min(rest.find_first_of("/?#"), rest.size());
  std::string_view authority = rest.substr(0, authority_end);
  std::string_view tail = rest.substr(authority_end);
  tail = tail.substr(0, tail.find('#'));  // a fragment is never sent

  std::string url = scheme + "://";
  // The last "@" is the divider, so an earlier one stays with the user information and does not
  // shift the host.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    url += escape(authority.substr(0, at + 1));
    authority.remove_prefix(at + 1);
  }
  // Colons inside brackets belong to an IPv6 address, so there the host ends after "]":
  // "[::1]:8080" splits into "[::1]" and ":8080". Otherwise the last colon starts the port, and
  // with none the host is the whole authority. An empty authority or ":80" gives 0 and fails.
  std::size_t host_end = authority.starts_with('[') ? authority.find(']') : authority.rfind(':');
  if (authority.starts_with('[') && host_end != std::string_view::npos) ++host_end;
  host_end = std::min(host_end, authority.size());
  if (host_end == 0) return xstd::fail("the link names no host");
  // Only the host is converted; the port is appended as it was written.
  url += XTRY(ascii_host(authority.substr(0, host_end)));
  url += authority.substr(host_end);
  url += escape(tail);
  return url;
}

// The parameters are taken by value because the coroutine's frame must own them while it is
// suspended.
zuda::future::Future<xstd::Result<api::Link>> fetch_link(std::shared_ptr<http_client::HttpClient> client,
                                                         xstd::SharedString url, LinkOrigin origin,
                                                         TestsOnlyAdmittedAddresses tests_only_admitted) {
  // Kept apart from `url`, which goes back unchanged in the result.
  auto target = link_request_url(url);
  XCO_TRY_CONTEXT(target, "fetching a link");
  const std::string fetching = "fetching " + loggable(*target);
  auto request = http_client::Request::builder()
                     .uri(*target)
                     .with_redirect_policy(http_client::RedirectPolicy::limit(kMaxLinkRedirects))
                     .extension(http_client::Timeouts{.total = kLinkTimeout})
                     .extension(link_address_check(origin, std::move(tests_only_admitted)))
                     .body({});
  XCO_TRY_CONTEXT(request, fetching);

  auto reply = co_await client->send(std::move(*request));
  XCO_TRY_CONTEXT(reply, fetching);
  BodyText page = co_await read_body_text(std::move(reply->body), kMaxLinkBody);
  // A cut page still counts as a success, and only the log tells that its end is gone.
  if (page.cut) {
    XLOG_WARN_T(kFetchLinkLogTarget, "{}: the page is longer than {} bytes and was cut there", fetching, kMaxLinkBody);
  }
  co_return api::Link{.url = std::move(url), .content = xstd::SharedString(std::move(page.text))};
}

}  // namespace ai::xmessage_content
