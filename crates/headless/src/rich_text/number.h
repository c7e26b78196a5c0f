#pragma once

// Numbers written in the class and size attributes of embedded HTML.

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace headless::rich_text {

// `text` read whole as a finite 32-bit float ("40", "+1.5", ".5", "1e2");
// none for anything else, surrounding spaces, infinities and NaN included:
// a size from a reply never reaches the layout as a non-number.
inline std::optional<float> read_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  float value = 0.0f;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace headless::rich_text
