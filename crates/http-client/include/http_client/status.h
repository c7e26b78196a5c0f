#pragma once

// HTTP status codes as people read them. The status line of a failed reply
// ("429 Too Many Requests") becomes the error text when the reply carries no
// message of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace http_client::status {

// The standard reason phrase of a code, or none for a code without one.
std::optional<std::string_view> canonical_reason(std::uint16_t code);

// The code, a space and its reason phrase: "404 Not Found", "599 <unknown status code>".
std::string status_line(std::uint16_t code);

}  // namespace http_client::status
