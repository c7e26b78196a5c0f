/*
 * Decides whether a link may be handed to the system and returns the text to open, or none after
 * logging a warning. A link passes with an http or https scheme and a host, or as mailto with
 * something after the colon. Web links come back unchanged; mailto links lose the fields that
 * attach files.
 */
#include "zuda/platform/openable_url.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "xlog/xlog.h"
#include "xstd/percent_encoding.h"

namespace zuda::platform {
namespace {

bool is_control_or_space(char c) {
  // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
  // without this cast.
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7f;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// Why the system may not open `url`, or none.
std::optional<std::string_view> refusal(std::string_view url) {
  if (std::ranges::any_of(url, is_control_or_space)) return "it holds a control character or white space";
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return "it has no scheme";
  const std::string_view scheme = url.substr(0, colon);
  const std::string_view rest = url.substr(colon + 1);
  if (equals_ignoring_case(scheme, "mailto")) {
    if (rest.empty()) return "it names no address";
    return std::nullopt;
  }
  if (!equals_ignoring_case(scheme, "http") && !equals_ignoring_case(scheme, "https")) {
    return "only http, https and mailto links open";
  }
  if (!rest.starts_with("//")) return "it names no host";
  // With no delimiter the count is huge and substr cuts it to the end. "//me@host:80/a" gives the
  // authority "me@host:80" and then the host "host:80".
  const std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
  // Without an '@', npos + 1 wraps to 0 and the whole authority is kept.
  const std::string_view host = authority.substr(authority.rfind('@') + 1);
  if (host.empty() || host.starts_with(':')) return "it names no host";
  return std::nullopt;
}

// A mailto link's field that makes a mail client attach a file.
bool attaches(std::string_view field) {
  // Decoded before comparing, so "%61ttach" counts as "attach" too.
  const std::string name = xstd::percent_encoding::decode(field.substr(0, field.find('=')));
  return equals_ignoring_case(name, "attach") || equals_ignoring_case(name, "attachment");
}

// `url`, a mailto link, without the fields that attach files.
std::string without_attachments(std::string_view url) {
  const std::size_t query = url.find('?');
  if (query == std::string_view::npos) return std::string(url);
  std::string kept(url.substr(0, query));
  char joiner = '?';
  for (std::string_view fields = url.substr(query + 1);;) {
    const std::size_t end = std::min(fields.find('&'), fields.size());
    const std::string_view field = fields.substr(0, end);
    // The first kept field gets '?' and later ones '&', so "mailto:a@b?attach=x&subject=y" becomes
    // "mailto:a@b?subject=y". If no field is kept, the '?' goes too.
    if (!field.empty() && !attaches(field)) {
      kept += joiner;
      kept += field;
      joiner = '&';
    }
    if (end == fields.size()) return kept;
    fields.remove_prefix(end + 1);
  }
}

}  // namespace

std::optional<std::string> openable_url(std::string_view url) {
  if (const std::optional<std::string_view> reason = refusal(url)) {
    // The query and fragment stay out of the log.
    const std::string_view shown = url.substr(0, url.find_first_of("?#"));
    XLOG_WARN_T("zuda::platform", "not opening {:?}: {}", shown, *reason);
    return std::nullopt;
  }
  if (equals_ignoring_case(url.substr(0, url.find(':')), "mailto")) return without_attachments(url);
  return std::string(url);
}

}  // namespace zuda::platform
