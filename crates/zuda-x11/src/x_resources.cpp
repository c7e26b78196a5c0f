#include "x_resources.h"

#include <charconv>
#include <cstdlib>

#include "x_connection.h"

namespace zuda_x11 {
namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string resource_manager(const XConnection& connection) {
  xcb_connection_t* xcb = connection.xcb();
  const auto cookie = xcb_get_property(xcb, 0, connection.root(), connection.atoms().resource_manager,
                                       XCB_ATOM_STRING, 0, 1 << 20);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(xcb, cookie, nullptr);
  if (reply == nullptr) return {};
  std::string text(static_cast<const char*>(xcb_get_property_value(reply)),
                   static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  std::free(reply);
  return text;
}

float scale_factor_from_resources(std::string_view resources) {
  while (!resources.empty()) {
    const auto end = resources.find('\n');
    const std::string_view line = resources.substr(0, end);
    resources.remove_prefix(end == std::string_view::npos ? resources.size() : end + 1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || trimmed(line.substr(0, colon)) != "Xft.dpi") continue;
    const std::string_view value = trimmed(line.substr(colon + 1));
    float dpi = 0;
    const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), dpi);
    if (error == std::errc() && rest == value.data() + value.size() && dpi > 0) return dpi / 96.0f;
  }
  return 1.0f;
}

}  // namespace zuda_x11
