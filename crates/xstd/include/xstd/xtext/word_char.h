#pragma once

// Which characters make up words, for word-wise caret motion, deletion and
// line wrapping.

namespace xstd::xtext {

// Whether `c` belongs to a word: ASCII letters and digits, the punctuation
// # $ % ' , - . : = @ ^ _ ~, Latin-1 letters and Latin Extended-A and B
// (U+00C0 to U+024F, the multiplication and division signs included),
// Cyrillic (U+0400 to U+04FF) and U+22EF. The space and every other
// character are not.
constexpr bool is_word_char(char32_t c) {
  if ((c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) return true;
  switch (c) {
    case U'#': case U'$': case U'%': case U'\'': case U',': case U'-': case U'.':
    case U':': case U'=': case U'@': case U'^': case U'_': case U'~':
      return true;
    default: break;
  }
  return (c >= 0x00C0 && c <= 0x024F) || (c >= 0x0400 && c <= 0x04FF) || c == 0x22EF;
}

}  // namespace xstd::xtext
