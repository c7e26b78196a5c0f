#pragma once

// Character classes of the Markdown syntax: ASCII ones inline, Unicode ones
// (for emphasis flanking and smart quotes) from utf8proc's tables.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace xmarkdown::detail {

inline bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }
inline bool is_line_ending(char c) { return c == '\n' || c == '\r'; }
inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_ascii_alphanumeric(char c) { return is_ascii_digit(c) || is_ascii_letter(c); }
inline bool is_ascii_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline bool is_ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Unicode white space: the Zs category, tab, line feed, form feed, carriage return.
bool is_unicode_whitespace(char32_t c);
// Unicode punctuation: the P and S categories.
bool is_unicode_punctuation(char32_t c);
bool is_unicode_alphanumeric(char32_t c);

// The character starting at `at`, or before `at`; an invalid byte reads as
// U+FFFD. Reading outside the text gives '\n' (white space, as the start and
// end of a line count).
char32_t char_at(std::string_view text, std::size_t at);
// The same, with the character's length in bytes (1 for an invalid byte).
char32_t decode_char(std::string_view text, std::size_t at, std::size_t& length);
char32_t char_before(std::string_view text, std::size_t at);

// The normal form of a link or footnote label: surrounding white space
// stripped, inner runs collapsed to one space, Unicode case folded.
std::string normalize_label(std::string_view label);

// The start of the character holding byte `at` (at itself for ASCII and lead bytes).
std::size_t char_boundary_at_or_before(std::string_view text, std::size_t at);

}  // namespace xmarkdown::detail
