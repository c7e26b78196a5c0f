#pragma once

#include <cstddef>

namespace zuda::util {

// The byte length of a word separator for word selection: 1 for a space or a
// line feed, 0 for every other character (tabs and other spaces included).
constexpr std::size_t whitespace_len(char32_t c) { return c == U' ' || c == U'\n' ? 1 : 0; }

}  // namespace zuda::util
