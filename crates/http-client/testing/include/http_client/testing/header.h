#pragma once

#include <string>
#include <string_view>

namespace http_client::testing {

// One header field, name as written on the wire.
struct Header {
  std::string name;
  std::string value;

  friend bool operator==(const Header&, const Header&) = default;
};

// Header names compare without regard to ASCII case.
bool same_header_name(std::string_view a, std::string_view b);

}  // namespace http_client::testing
