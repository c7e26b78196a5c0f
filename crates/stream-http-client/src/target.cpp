/*
 * Keeps a URL as a libcurl handle from which every part is read back. The two ways to make a
 * target from text, parse and follow, both end in checked, which refuses a URL without a host. The
 * accessors ask the handle anew on each call, through part.
 */
#include "target.h"

#include <algorithm>
#include <cctype>

#include "xlog/fatal.h"

namespace stream_http_client {

namespace {

curl::UrlHandle new_url() {
  curl::UrlHandle url(curl::api().url());
  if (!url) xlog::fatal("out of memory for a URL");
  return url;
}

xstd::Error url_error(CURLUcode code) { return xstd::Error(curl::api().url_strerror(code)); }

}  // namespace

xstd::Result<Target> Target::parse(const http_client::Uri& uri) {
  // An exchange's first use of libcurl: the request fails here when it cannot be loaded.
  if (const auto& loaded = curl::load(); !loaded) return std::unexpected(loaded.error());
  // Tested ahead of url_set, so a URI without a host is reported as just that, not as some other
  // parse error.
  if (uri.host().empty()) return std::unexpected(url_error(CURLUE_NO_HOST));
  auto url = new_url();
  if (const CURLUcode code = curl::api().url_set(url.get(), CURLUPART_URL, uri.text().c_str(), 0); code != CURLUE_OK) {
    return std::unexpected(url_error(code));
  }
  return checked(std::move(url));
}

Target::Target(const Target& other) : url_(curl::api().url_dup(other.url_.get())) {
  if (!url_) xlog::fatal("out of memory for a URL");
}

Target& Target::operator=(const Target& other) {
  if (this != &other) *this = Target(other);
  return *this;
}

xstd::Result<Target> Target::follow(std::string_view location) const {
  curl::UrlHandle next(curl::api().url_dup(url_.get()));
  if (!next) xlog::fatal("out of memory for a URL");
  const std::string text(location);
  // Setting a URL on a handle that holds one resolves it against that: from path /v1/x, the
  // location y?z=1 leads to /v1/y?z=1.
  if (const CURLUcode code = curl::api().url_set(next.get(), CURLUPART_URL, text.c_str(), 0); code != CURLUE_OK) {
    return std::unexpected(url_error(code));
  }
  return checked(std::move(next));
}

xstd::Result<Target> Target::checked(curl::UrlHandle url) {
  Target target(std::move(url));
  if (target.part(CURLUPART_HOST).empty()) return std::unexpected(url_error(CURLUE_NO_HOST));
  return target;
}

std::string Target::part(CURLUPart which, unsigned flags) const {
  char* text = nullptr;
  // A part the URL lacks is an error to libcurl, and reads as empty here.
  if (curl::api().url_get(url_.get(), which, &text, flags) != CURLUE_OK) return {};
  const curl::Text owned(text);
  return std::string(owned.get());
}

Target::Origin Target::origin() const {
  // With this flag an https URL without a port yields 443 and equals one that spells it out.
  Origin origin{part(CURLUPART_SCHEME), part(CURLUPART_HOST), part(CURLUPART_PORT, CURLU_DEFAULT_PORT)};
  for (std::string* text : {&origin.scheme, &origin.host}) {
    // tolower is undefined for negative values, hence unsigned char.
    std::ranges::transform(*text, text->begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  }
  return origin;
}

xstd::Result<http_client::Uri> Target::uri() const { return http_client::Uri::parse(part(CURLUPART_URL)); }

std::string Target::loggable() const {
  const Origin where = origin();
  return where.scheme + "://" + where.host + ":" + where.port + part(CURLUPART_PATH);
}

}  // namespace stream_http_client
