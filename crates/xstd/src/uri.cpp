/*
 * Splits a URI into offset ranges over its own copy of the text, checking the characters of each
 * part before recording its range. Parsing runs left to right, with `at` carrying the position
 * from the authority to the path, the query and the fragment. A text that begins with '/' has no
 * scheme or authority and starts directly at the path. The first broken rule ends the parse with
 * an error, so no half-filled Uri reaches a caller.
 */
#include "xstd/uri.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "xstd/uri_chars.h"

namespace xstd {

namespace {

using uri_chars::is_alpha;
using uri_chars::is_digit;
using uri_chars::is_hex_digit;
using uri_chars::is_path_char;
using uri_chars::is_query_char;
using uri_chars::is_sub_delim;
using uri_chars::is_unreserved;

xstd::Error invalid(std::string_view rule) { return xstd::Error::format("invalid URI: {}", rule); }

bool is_user_info_char(char c) { return is_unreserved(c) || is_sub_delim(c) || c == ':'; }
bool is_reg_name_char(char c) { return is_unreserved(c) || is_sub_delim(c); }
bool is_ip_literal_char(char c) { return is_hex_digit(c) || c == ':' || c == '.'; }

// Checks that `part` holds only `allowed` characters and well-formed "%XX"
// escapes (when escapes are allowed at all).
template <typename Allowed>
bool well_formed(std::string_view part, Allowed allowed, bool escapes = true) {
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (part[i] == '%' && escapes) {
      // Both digits must lie inside the part: "%4" fails here because 0 + 2 reaches its size of 2,
      // while "%41" goes on to the digit check.
      if (i + 2 >= part.size()) return false;
      if (!is_hex_digit(part[i + 1]) || !is_hex_digit(part[i + 2])) return false;
      i += 2;
    } else if (!allowed(part[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

xstd::Result<Uri> Uri::parse(std::string_view text) {
  if (text.empty()) return std::unexpected(invalid("empty"));

  Uri uri;
  uri.text_ = std::string(text);
  std::size_t at = 0;

  if (text.front() != '/') {
    const std::size_t colon = text.find(':');
    // The first colon may lie beyond a slash: "a/b:c" gets past this check and fails below, since
    // '/' is no scheme character.
    if (colon == std::string_view::npos || colon == 0 || !is_alpha(text.front())) {
      return std::unexpected(invalid("no scheme"));
    }
    const std::string_view scheme = text.substr(0, colon);
    for (char c : scheme) {
      if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') {
        return std::unexpected(invalid("invalid scheme"));
      }
    }
    if (text.substr(colon + 1, 2) != "//") return std::unexpected(invalid("no authority"));
    uri.scheme_ = {0, colon};

    const std::size_t authority_start = colon + 3;
    const std::size_t authority_end = std::min(text.find_first_of("/?#", authority_start), text.size());
    std::string_view authority = text.substr(authority_start, authority_end - authority_start);
    std::size_t host_start = authority_start;
    // The last '@' ends the user information, which is checked but gets no range. host_start moves
    // along with the prefix, so that host_ stays an offset into the whole text.
    if (const std::size_t user_end = authority.rfind('@'); user_end != std::string_view::npos) {
      if (!well_formed(authority.substr(0, user_end), is_user_info_char)) {
        return std::unexpected(invalid("invalid user information"));
      }
      authority.remove_prefix(user_end + 1);
      host_start += user_end + 1;
    }

    std::string_view host = authority;
    std::string_view port;
    bool has_port = false;
    // The bracketed form is tried first because the colons inside it do not begin a port:
    // "[a::b]:80" gives the host "[a::b]", brackets kept, and the port "80".
    if (authority.starts_with('[')) {
      const std::size_t close = authority.find(']');
      if (close == std::string_view::npos || !well_formed(authority.substr(1, close - 1), is_ip_literal_char, false)) {
        return std::unexpected(invalid("invalid host"));
      }
      host = authority.substr(0, close + 1);
      const std::string_view rest = authority.substr(close + 1);
      if (!rest.empty() && rest.front() != ':') return std::unexpected(invalid("invalid host"));
      has_port = !rest.empty();
      if (has_port) port = rest.substr(1);
    } else if (const std::size_t colon_at = authority.find(':'); colon_at != std::string_view::npos) {
      host = authority.substr(0, colon_at);
      port = authority.substr(colon_at + 1);
      has_port = true;
      if (!well_formed(host, is_reg_name_char)) return std::unexpected(invalid("invalid host"));
    } else if (!well_formed(host, is_reg_name_char)) {
      return std::unexpected(invalid("invalid host"));
    }
    uri.host_ = {host_start, host.size()};

    // A colon with nothing after it is accepted and leaves port_ unset.
    if (has_port && !port.empty()) {
      unsigned value = 0;
      const auto [end, failure] = std::from_chars(port.data(), port.data() + port.size(), value);
      // from_chars stops at the first non-digit without failing, so the end check is what rejects
      // "80a". 70000 parses well and is stopped by the range check.
      if (failure != std::errc() || end != port.data() + port.size() || value > 65535 || !is_digit(port.front())) {
        return std::unexpected(invalid("invalid port"));
      }
      uri.port_ = static_cast<std::uint16_t>(value);
    }
    at = authority_end;
  }

  const std::size_t path_end = std::min(text.find_first_of("?#", at), text.size());
  if (!well_formed(text.substr(at, path_end - at), is_path_char)) return std::unexpected(invalid("invalid path"));
  uri.path_ = {at, path_end - at};
  at = path_end;

  if (at < text.size() && text[at] == '?') {
    const std::size_t query_end = std::min(text.find('#', at), text.size());
    if (!well_formed(text.substr(at + 1, query_end - at - 1), is_query_char)) {
      return std::unexpected(invalid("invalid query"));
    }
    // A bare '?' stores an empty range, which keeps an empty query apart from no query.
    uri.query_ = Range{at + 1, query_end - at - 1};
    at = query_end;
  }
  // The path and the query both stop at '#', so that is the character skipped here. The fragment
  // is checked but gets no range.
  if (at < text.size() && !well_formed(text.substr(at + 1), is_query_char)) {
    return std::unexpected(invalid("invalid fragment"));
  }
  return uri;
}

std::optional<std::string_view> Uri::query() const {
  if (!query_) return std::nullopt;
  return slice(*query_);
}

std::string Uri::loggable() const {
  std::string text;
  if (is_absolute()) {
    text.append(scheme()).append("://").append(host());
    if (port_) text.append(":").append(std::to_string(*port_));
  }
  text.append(path());
  return text;
}

}  // namespace xstd
