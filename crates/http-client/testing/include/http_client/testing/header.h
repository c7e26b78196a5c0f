#pragma once

#include <string>

namespace http_client::testing {

// One header field, name as written on the wire.
struct Header {
  std::string name;
  std::string value;

  friend bool operator==(const Header&, const Header&) = default;
};

}  // namespace http_client::testing
