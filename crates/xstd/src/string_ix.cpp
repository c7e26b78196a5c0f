/*
 * Finds the grapheme start after or before a byte index by walking from the beginning of the text,
 * so the cost grows with the index. Without such a start the result is the text's size or 0.
 */
#include "xstd/string_ix.h"

#include "grapheme.h"

namespace xstd {

std::size_t next_utf8_ix(std::string_view text, std::size_t ix) {
  std::size_t next = text.size();
  detail::walk_grapheme_starts(text, [&](std::size_t start) {
    if (start <= ix) return true;
    next = start;
    return false;
  });
  return next;
}

std::size_t previous_utf8_ix(std::string_view text, std::size_t ix) {
  std::size_t previous = 0;
  detail::walk_grapheme_starts(text, [&](std::size_t start) {
    if (start >= ix) return false;
    previous = start;
    return true;
  });
  return previous;
}

}  // namespace xstd
