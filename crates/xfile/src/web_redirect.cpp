/*
 * Decides whether a download may follow a redirect: the target must be http or https, and a step
 * from http up to https passes.
 */
#include "web_redirect.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace xfile::detail {
namespace {

std::string lower(std::string_view text) {
  std::string lowered(text);
  // std::tolower is undefined for negative values other than EOF, which a plain char may hold,
  // hence the unsigned parameter.
  std::ranges::transform(lowered, lowered.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

}  // namespace

bool is_web_scheme(std::string_view scheme) {
  const std::string lowered = lower(scheme);
  return lowered == "http" || lowered == "https";
}

xstd::Result<void> check_web_redirect(const http_client::Uri& from, const http_client::Uri& to) {
  if (!is_web_scheme(to.scheme())) return xstd::fail("redirect to an unsupported URL scheme: {}", to.scheme());
  if (lower(from.scheme()) == "https" && lower(to.scheme()) != "https") {
    return xstd::fail("redirect from https to {} refused", to.scheme());
  }
  return {};
}

}  // namespace xfile::detail
