#pragma once

// Character-by-character reading of UTF-8 text. Text from outside may hold
// bytes that are not UTF-8; each such byte reads as one U+FFFD of length 1,
// so every walk advances and no walk fails.

#include <cstddef>
#include <string_view>

#include <utf8proc.h>

namespace xstd::detail {

struct Utf8Char {
  char32_t code_point;
  std::size_t length;  // in bytes, 1 to 4
  bool valid;
};

// The character that starts at `offset`, which must be below text.size().
inline Utf8Char decode_utf8_at(std::string_view text, std::size_t offset) {
  utf8proc_int32_t code_point = 0;
  const auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + offset),
                                       static_cast<utf8proc_ssize_t>(text.size() - offset), &code_point);
  if (length <= 0) return {U'\uFFFD', 1, false};
  return {static_cast<char32_t>(code_point), static_cast<std::size_t>(length), true};
}

// Calls visit(offset, character) for each character from the start, until
// visit returns false.
template <typename Visit>
void walk_utf8(std::string_view text, Visit&& visit) {
  for (std::size_t offset = 0; offset < text.size();) {
    const Utf8Char character = decode_utf8_at(text, offset);
    if (!visit(offset, character)) return;
    offset += character.length;
  }
}

}  // namespace xstd::detail
