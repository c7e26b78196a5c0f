#include "zuda/platform/openable_url.h"

#include <algorithm>
#include <array>
#include <optional>

#include "xlog/xlog.h"

namespace zuda::platform {
namespace {

bool is_control_or_space(char c) {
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
  const std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
  const std::string_view host = authority.substr(authority.rfind('@') + 1);
  if (host.empty() || host.starts_with(':')) return "it names no host";
  return std::nullopt;
}

}  // namespace

bool openable_url(std::string_view url) {
  const std::optional<std::string_view> reason = refusal(url);
  if (!reason) return true;
  const std::string_view shown = url.substr(0, url.find_first_of("?#"));
  XLOG_WARN_T("zuda::platform", "not opening {:?}: {}", shown, *reason);
  return false;
}

}  // namespace zuda::platform
