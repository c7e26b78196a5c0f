#pragma once

// Fetching one link of a message: the page whose text the conversation
// engine sends to the model as a Link part.
//
//   auto link = co_await fetch_link(client, url, LinkOrigin::SearchResult);
//   if (auto fetched = xlog::log_on_error(std::move(link))) parts.push_back(std::move(*fetched).into_part());
//
// The page goes to an AI provider, so a link must not become a way to read
// what only this machine can reach. Every connection of the fetch, on every
// redirect, is first checked against check_link_address for the link's
// origin, after its host name was resolved:
// - no link reaches a link-local address (169.254.0.0/16, fe80::/10: where
//   cloud machines serve their credentials);
// - a search result, which a third party chose, reaches no loopback,
//   private, unique-local, multicast or unspecified address either;
// - a link the user typed may reach this machine and the local network,
//   since the user chose it.
// A connection made through a proxy is checked at the proxy's address.
//
// Limits: http and https only (on every hop), at most kMaxLinkRedirects
// redirects, kLinkTimeout for the whole fetch, and kMaxLinkBody bytes of
// body: a longer page is cut there, at a character boundary, with a warning.
// The status is not examined: an error page's text is the link's content. A
// read that fails keeps what was read; a body that is not UTF-8 text gives
// an empty content.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ai/api/content.h"
#include "http_client/http_client.h"
#include "http_client/ip_address.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/future/future.h"

namespace ai::xmessage_content {

// Who chose a link: the user, who wrote it, or a web search.
enum class LinkOrigin { Typed, SearchResult };

inline constexpr std::uint32_t kMaxLinkRedirects = 10;
inline constexpr std::size_t kMaxLinkBody = 5 * 1024 * 1024;
inline constexpr std::chrono::seconds kLinkTimeout{30};

// Whether a link of `origin` may connect to `address`; the refusal says why.
xstd::Result<void> check_link_address(const http_client::IpAddress& address, LinkOrigin origin);

// The URL requested for a link as found: an http or https link as it is, a
// link without a scheme as "https://" and the link; other schemes are
// refused. A host name in another script is written in its ASCII form, the
// characters a URL cannot hold are percent-encoded, and the fragment is left
// out ("bücher.de/ä b#top" → "https://xn--bcher-kva.de/%C3%A4%20b").
xstd::Result<std::string> link_request_url(std::string_view link);

// Addresses that links of every origin may reach, whatever
// check_link_address says: the local servers of tests. The program admits
// none (scripts/check-test-switches).
using TestsOnlyAdmittedAddresses = std::vector<http_client::SocketAddress>;

// The link `url` (as found) with the text of its page, or why it could not
// be fetched.
zuda::future::Future<xstd::Result<api::Link>> fetch_link(std::shared_ptr<http_client::HttpClient> client,
                                                         xstd::SharedString url, LinkOrigin origin,
                                                         TestsOnlyAdmittedAddresses tests_only_admitted = {});

}  // namespace ai::xmessage_content
