/*
 * Reads the session's resource text from the root window and searches it line by line for the font
 * resolution, from which the scale factor follows.
 */
#include "x_resources.h"

#include <charconv>

#include "x_connection.h"
#include "xstd/white_space.h"

namespace zuda_x11 {

std::string resource_manager(const XConnection& connection) {
  return connection.text_property(connection.root(), connection.atoms().resource_manager, XCB_ATOM_STRING);
}

float scale_factor_from_resources(std::string_view resources) {
  while (!resources.empty()) {
    const auto end = resources.find('\n');
    const std::string_view line = resources.substr(0, end);
    resources.remove_prefix(end == std::string_view::npos ? resources.size() : end + 1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || xstd::trim_white_space(line.substr(0, colon)) != "Xft.dpi") continue;
    const std::string_view value = xstd::trim_white_space(line.substr(colon + 1));
    float dpi = 0;
    const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), dpi);
    // The whole value must be a positive number: "144" gives 1.5, while "144dpi" or "0" is passed
    // over and the search goes on to later lines.
    if (error == std::errc() && rest == value.data() + value.size() && dpi > 0) return dpi / 96.0f;
  }
  return 1.0f;
}

}  // namespace zuda_x11
