/*
 * Recognizes Unicode white space and trims it from both ends of UTF-8 text without copying.
 */
#include "xstd/white_space.h"

#include <cstddef>

#include "utf8_walk.h"

namespace xstd {

bool is_white_space(char32_t c) {
  switch (c) {
    case U'\t': case U'\n': case U'\v': case U'\f': case U'\r': case U' ':
    case U'\u0085': case U'\u00A0': case U'\u1680': case U'\u2028': case U'\u2029':
    case U'\u202F': case U'\u205F': case U'\u3000':
      return true;
    default:
      return c >= U'\u2000' && c <= U'\u200A';
  }
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t start = text.size();
  std::size_t end = 0;
  detail::walk_utf8(text, [&](std::size_t offset, const detail::Utf8Char& c) {
    // An invalid byte counts as text, so trimming stops at it.
    if (c.valid && is_white_space(c.code_point)) return true;
    if (start == text.size()) start = offset;
    end = offset + c.length;
    return true;
  });
  // Text of white space alone leaves start at the size and end at 0, which gives the empty view.
  return start < end ? text.substr(start, end - start) : std::string_view();
}

}  // namespace xstd
